// Inputs large enough for the paths small ones never take: block matches (OLD from 4 MiB), NEW
// scanned in 16 MiB segments, outputs from 8 MiB rebuilt in parts on several threads.

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "tests/app/hdiff/hdiff_test_util.h"

namespace vorlane::hdiff::testing {
namespace {

constexpr qsizetype kMiB = qsizetype{1} << 20;
constexpr qsizetype kSegment = 16 * kMiB;
constexpr qsizetype kBlock = 1024;

// Text and incompressible pieces in turn, as in an archive.
QByteArray mixed(qsizetype size, uint32_t seed) {
  QByteArray out;
  out.reserve(size);
  for (uint32_t i = 0; out.size() < size; ++i) {
    const size_t n = 50000 + (seed * 7919 + i * 104729) % 400000;
    out += i % 2 ? randomBytes(n, seed * 1000 + i) : textBytes(n, seed * 1000 + i);
  }
  out.truncate(size);
  return out;
}

struct LargePair {
  QByteArray oldData;
  QByteArray newData;
  qsizetype maxDelta;
};

struct LargeCase {
  const char* name;
  std::function<LargePair()> make;
};

const std::vector<LargeCase>& largeCases() {
  static const std::vector<LargeCase> all = {
      {"edits on and beside segment boundaries",
       [] {
         const QByteArray old = mixed(40 * kMiB, 1);
         QByteArray neu = old;
         for (const qsizetype at : {kSegment - 1, kSegment, kSegment + 700, 2 * kSegment - 3, 2 * kSegment + 1})
           overwrite(neu, at, "#");
         return LargePair{old, neu, 2000};
       }},
      {"insertion and deletion across a segment boundary",
       [] {
         const QByteArray old = mixed(36 * kMiB, 2);
         QByteArray neu = old;
         neu.insert(kSegment - 100, randomBytes(300, 3));
         neu.remove(2 * kSegment - 2000, 5000);
         return LargePair{old, neu, 2000};
       }},
      {"match starting before a segment, first block after it",
       [] {
         // The matching bytes start 600 bytes before the boundary; the first whole old block
         // among them begins after it.
         const QByteArray old = mixed(24 * kMiB, 4);
         QByteArray neu = randomBytes(kSegment - 600, 5);
         neu += old.mid(12345, 20 * kMiB);
         return LargePair{old, neu, kSegment - 600 + 4000};
       }},
      {"one match through every segment",
       [] {
         const QByteArray old = mixed(50 * kMiB, 6);
         return LargePair{old, QByteArray("head") + old + "tail", 200};
       }},
      {"repeated blocks",
       [] {
         // Many old blocks share a digest; matches have to choose among them.
         QByteArray old;
         const QByteArray unit = randomBytes(4 * kBlock, 7);
         while (old.size() < 20 * kMiB) old += unit;
         QByteArray neu = old;
         overwrite(neu, 7 * kMiB + 5, "changed");
         neu.insert(kSegment + 10, unit.left(1500));
         return LargePair{old, neu, 2000};
       }},
      {"one line repeated, with inserts and a deletion",
       [] {
         // Every old block of one phase of the line shares a digest, across segment boundaries.
         const QByteArray line = "      <point x=\"0.000000\" y=\"0.000000\" z=\"1.000000\"/>\n";
         QByteArray old = randomBytes(300000, 15);
         while (old.size() < 40 * kMiB) old += line;
         old += randomBytes(300000, 16);
         QByteArray neu = old;
         neu.insert(30 * kMiB, randomBytes(4000, 17));
         neu.remove(kSegment - 50000, 100000);
         neu.insert(5 * kMiB + 3, randomBytes(150, 18));
         overwrite(neu, 20 * kMiB, "EDIT");
         return LargePair{old, neu, 4000 + 150 + 2000};
       }},
      {"many small edits",
       [] {
         // Covers and gaps on both sides of every boundary between the patcher's parts.
         const QByteArray old = mixed(33 * kMiB, 8);
         QByteArray neu = old;
         for (qsizetype at = 1000; at + 16 < neu.size(); at += 65521) overwrite(neu, at, randomBytes(16, uint32_t(at)));
         return LargePair{old, neu, 500 * 40};
       }},
  };
  return all;
}

// Old sizes around a multiple of the block size, with changes in the last partial block.
std::vector<LargeCase> blockEdgeCases() {
  std::vector<LargeCase> all;
  for (const qsizetype extra : {qsizetype{-1}, qsizetype{0}, qsizetype{1}, kBlock - 1}) {
    all.push_back({"old size at a block multiple", [extra] {
                     const QByteArray old = mixed(4 * kMiB + kBlock + extra, 9);
                     QByteArray neu = old;
                     overwrite(neu, neu.size() - 3, "xyz");
                     overwrite(neu, 0, "a");
                     return LargePair{old, neu, 400};
                   }});
  }
  all.push_back({"new shorter than a block", [] {
                   return LargePair{mixed(5 * kMiB, 10), mixed(5 * kMiB, 10).mid(3 * kMiB + 7, kBlock - 1), 200};
                 }});
  return all;
}

void roundTrip(const LargePair& pair) {
  QTemporaryDir tmp;
  const QString old = tmp.filePath("old"), neu = tmp.filePath("new"), diff = tmp.filePath("diff");
  const QString out = tmp.filePath("out");
  fakes::touchFile(old, pair.oldData);
  fakes::touchFile(neu, pair.newData);
  ASSERT_EQ(runProgram(VORLANE_HDIFFZ_PATH, {"-f", "-c-zstd-0", old, neu, diff}), 0);
  EXPECT_LE(QFileInfo(diff).size(), pair.maxDelta);
  ASSERT_EQ(runProgram(VORLANE_HPATCHZ_PATH, {"-f", old, diff, out}), 0);
  EXPECT_TRUE(fakes::fileBytes(out) == pair.newData);
}

class HdiffLargeInput : public ::testing::TestWithParam<size_t> {};

TEST_P(HdiffLargeInput, RoundTripsAndStaysSmall) { roundTrip(largeCases()[GetParam()].make()); }

INSTANTIATE_TEST_SUITE_P(Pairs, HdiffLargeInput, ::testing::Range<size_t>(0, largeCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return testName(largeCases()[info.param].name);
                         });

TEST(HdiffBlockEdges, SizesAroundTheBlockSizeRoundTrip) {
  for (const LargeCase& c : blockEdgeCases()) {
    SCOPED_TRACE(c.name);
    roundTrip(c.make());
  }
}

// Damage to a delta that is applied in parts fails as it would in one pass, with no output.
TEST(HdiffLargeInput, DamagedDeltaAppliedInPartsFailsWithoutOutput) {
  QTemporaryDir tmp;
  const QByteArray oldData = mixed(24 * kMiB, 11);
  QByteArray newData = oldData;
  for (qsizetype at = 500; at + 8 < newData.size(); at += 1 * kMiB) overwrite(newData, at, "EDITED!!");
  const QString old = tmp.filePath("old"), neu = tmp.filePath("new"), diff = tmp.filePath("diff");
  fakes::touchFile(old, oldData);
  fakes::touchFile(neu, newData);
  ASSERT_EQ(runProgram(VORLANE_HDIFFZ_PATH, {"-f", "-c-zstd-0", old, neu, diff}), 0);
  const QByteArray delta = fakes::fileBytes(diff);
  // The cover count follows the magic and two sizes; it is below 128, so one byte.
  qsizetype countAt = delta.indexOf('\0') + 1;
  for (int field = 0; field < 2; ++field) {
    while (static_cast<uint8_t>(delta[countAt]) & 0x80) ++countAt;
    ++countAt;
  }
  ASSERT_LT(static_cast<uint8_t>(delta[countAt]), 0x7F);
  auto withCount = [&](int change) {
    QByteArray d = delta;
    d[countAt] = static_cast<char>(d[countAt] + change);
    return d;
  };

  struct Damage {
    const char* name;
    QByteArray delta;
  };
  const std::vector<Damage> damages = {
      {"last byte missing", delta.chopped(1)},
      {"one byte too many", delta + 'x'},
      {"one cover more than recorded", withCount(1)},
      {"one cover fewer than recorded", withCount(-1)},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    fakes::touchFile(diff, d.delta);
    QDir outDir(tmp.filePath("out"));
    ASSERT_TRUE(outDir.mkpath("."));
    EXPECT_EQ(runProgram(VORLANE_HPATCHZ_PATH, {"-f", old, diff, outDir.filePath("new")}), 11);
    EXPECT_TRUE(outDir.isEmpty());
  }
}

}  // namespace
}  // namespace vorlane::hdiff::testing
