/*
 * Makes a delta between pairs of old and new data with the differ, applies it with the patcher and
 * expects the new data back byte for byte. Where a pair sets a bound, the delta must also stay
 * within it, so poorer matching fails even while the round trip still holds. The data comes from
 * seeded generators, which lets a failing case be repeated. Two further tests vary the compression
 * option and run both tools as separate processes.
 */
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "tests/app/hdiff/hdiff_test_util.h"

namespace vorlane::hdiff::testing {
namespace {

std::vector<TarEntry> sceneFiles(int count, size_t size, uint32_t seed) {
  std::vector<TarEntry> files;
  for (int i = 0; i < count; ++i) {
    // Gives every file its own seed as long as `count` stays below 1000: seed 1 uses 1000, 1001
    // and so on, seed 2 starts at 2000.
    const uint32_t s = seed * 1000 + static_cast<uint32_t>(i);
    // Lengths run from half of `size` to just under one and a half times it. With size 60000 and s
    // 1000, 7919000 % 60000 is 59000, so the file gets 89000 bytes.
    const size_t n = size / 2 + (s * 7919) % size;
    files.push_back(
        {"scene/file" + std::to_string(i) + (i % 3 ? ".txt" : ".bin"), i % 3 ? textBytes(n, s) : randomBytes(n, s)});
  }
  return files;
}

// Short changed, inserted and deleted runs every few hundred bytes to a few KB, the way a saved
// scene differs from its base; `changed` counts the bytes that are new.
QByteArray scatterEdits(const QByteArray& data, uint32_t seed, qsizetype* changed) {
  // The output depends on the order of the draws from this generator, so adding or moving a draw
  // changes the edits that follow and the sizes the bounds are checked against.
  std::mt19937 rng(seed);
  QByteArray out;
  for (qsizetype at = 0; at < data.size();) {
    // Keeps 200 to 4199 bytes, or what is left of the data. An edit of 1 to 120 bytes follows even
    // when the data has just run out.
    const qsizetype keep = std::min<qsizetype>(data.size() - at, 200 + rng() % 4000);
    out += data.mid(at, keep);
    at += keep;
    const qsizetype n = 1 + rng() % 120;
    const QByteArray fresh = rng() % 2 ? randomBytes(n, rng()) : textBytes(n, rng());
    switch (rng() % 3) {
      case 0:  // inserted
        out += fresh;
        *changed += n;
        break;
      case 1:  // deleted
        // This may step past the end when fewer than `n` bytes are left; the loop condition then
        // ends the walk, so nothing is read there.
        at += n;
        break;
      default:
        out += fresh;
        *changed += n;
        at += n;
    }
  }
  return out;
}

struct Pair {
  QByteArray oldData;
  QByteArray newData;
  bool emptyOldText = false;  // pass "" instead of a file
  // Counted in bytes of the whole delta file, so the header and the covers have to fit in it too.
  qsizetype maxDelta = 0;     // 0: no bound
};

struct Case {
  const char* name;
  std::function<Pair()> make;
};

// A function-local static, because the suite below asks for the number of cases while globals are
// still being initialized. The entries hold functions, so a case's data is built when its test
// runs and not at start-up.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"edits",
       [] {
         auto files = sceneFiles(12, 60000, 1);
         const QByteArray old = makeTar(files);
         // Six of the twelve files get a small mark a third of the way in. With the 300 random
         // bytes of the next line, which do not compress, about 2700 of the 3000 bytes remain for
         // the marks, covers and header.
         for (int i = 0; i < 12; i += 2) overwrite(files[i].data, files[i].data.size() / 3, "EDITED");
         overwrite(files[1].data, 10, randomBytes(300, 9));
         return Pair{old, makeTar(files), false, 3000};
       }},
      {"insertions",
       [] {
         auto files = sceneFiles(10, 50000, 2);
         const QByteArray old = makeTar(files);
         // Done before the new file goes in at index 3, which moves this one from index 4 to 5.
         files[4].data.insert(1234, textBytes(2000, 77));
         files.insert(files.begin() + 3, TarEntry{"scene/added.bin", randomBytes(20000, 5)});
         // The added file is incompressible; the inserted text, of the old text's words, is not
         // worth short covers, which cost more than its literals compress to.
         return Pair{old, makeTar(files), false, 20000 + 1000};
       }},
      {"deletions",
       [] {
         auto files = sceneFiles(10, 50000, 3);
         const QByteArray old = makeTar(files);
         files[2].data.remove(100, 5000);
         // Removes whole files after the cut inside file 2. The new archive holds no fresh file
         // contents, so the bound leaves room for little more than covers and changed tar headers.
         files.erase(files.begin() + 6);
         files.pop_back();
         return Pair{old, makeTar(files), false, 1500};
       }},
      {"reordering",
       [] {
         auto files = sceneFiles(10, 50000, 4);
         const QByteArray old = makeTar(files);
         std::swap(files[1], files[8]);
         // Rotates indexes 2 to 8 and leaves both ends in place. After the swap, the old files
         // stand in the order 0 8 5 6 7 1 2 3 4 9, so covers must reach both forwards and
         // backwards in the old data.
         std::rotate(files.begin() + 2, files.begin() + 5, files.end() - 1);
         return Pair{old, makeTar(files), false, 1500};
       }},
      {"empty old text",
       [] {
         return Pair{{}, makeTar(sceneFiles(4, 30000, 5)), true};
       }},
      {"empty old file",
       [] {
         return Pair{{}, makeTar(sceneFiles(4, 30000, 6))};
       }},
      {"empty new",
       [] {
         return Pair{makeTar(sceneFiles(3, 30000, 7)), {}, false, 64};
       }},
      {"identical",
       [] {
         const QByteArray tar = makeTar(sceneFiles(8, 40000, 8));
         return Pair{tar, tar, false, 64};
       }},
      {"unrelated",
       [] {
         return Pair{randomBytes(150000, 10), randomBytes(140000, 11)};
       }},
      {"scattered edits",
       [] {
         auto files = sceneFiles(10, 60000, 15);
         const QByteArray old = makeTar(files);
         qsizetype changed = 0;
         // `changed` adds up over all files, and the bound below is worked out after the last one.
         // Deleted runs add nothing to it although they split covers, which the fixed 4000 bytes
         // have to absorb.
         for (size_t i = 0; i < files.size(); ++i) files[i].data = scatterEdits(files[i].data, 100 + i, &changed);
         return Pair{old, makeTar(files), false, changed * 3 / 2 + 4000};
       }},
      // Runs of text replaced by other text of the same length: as literals they compress far
      // better than as differences inside one cover reaching over them.
      {"replaced text runs",
       [] {
         const QByteArray old = textBytes(300000, 21);
         QByteArray neu = old;
         std::mt19937 rng(22);
         qsizetype changed = 0;
         // The steps of 1000 to 2999 bytes are longer than the longest run of 79, so runs never
         // overlap and `changed` counts each byte once. Stopping 200 bytes before the end keeps
         // the last run inside the text.
         for (qsizetype at = 1000; at + 200 < neu.size(); at += 1000 + rng() % 2000) {
           const QByteArray with = textBytes(20 + rng() % 60, rng());
           overwrite(neu, at, with);
           changed += with.size();
         }
         return Pair{old, neu, false, changed / 2};
       }},
      // Large enough for block matches, and for the passes to release the pages they have read.
      {"scattered edits, large archive",
       [] {
         auto files = sceneFiles(30, 800000, 16);
         const QByteArray old = makeTar(files);
         qsizetype changed = 0;
         for (size_t i = 0; i < files.size(); ++i) files[i].data = scatterEdits(files[i].data, 200 + i, &changed);
         // Inserted after the scattered edits, so these random bytes are not in `changed`; the
         // bound adds their 50000 separately.
         files[7].data.insert(1000, randomBytes(50000, 17));
         std::swap(files[2], files[20]);
         return Pair{old, makeTar(files), false, changed * 3 / 2 + 50000 + 20000};
       }},
      {"large archive, block matches",
       [] {
         auto files = sceneFiles(24, 400000, 12);
         const QByteArray old = makeTar(files);
         // Touches files 0, 5, 10, 15 and 20 with the same 40 bytes, since the seed is fixed.
         for (int i = 0; i < 24; i += 5) overwrite(files[i].data, files[i].data.size() / 2, textBytes(40, 13));
         std::swap(files[3], files[17]);
         files[9].data.insert(5000, randomBytes(10000, 14));
         return Pair{old, makeTar(files), false, 10000 + 8000};
       }},
  };
  return all;
}

class HdiffRoundTrip : public ::testing::TestWithParam<size_t> {};

TEST_P(HdiffRoundTrip, OurDeltaRebuildsNewExactly) {
  const Case& c = cases()[GetParam()];
  const Pair pair = c.make();
  QTemporaryDir tmp;
  const QString oldFile = tmp.filePath("old"), newFile = tmp.filePath("new");
  fakes::touchFile(oldFile, pair.oldData);
  fakes::touchFile(newFile, pair.newData);
  // With `emptyOldText` the old file still exists on disk, but both tools get an empty argument in
  // place of its path.
  const std::string old = pair.emptyOldText ? std::string() : oldFile.toStdString();
  const std::string diff = tmp.filePath("diff").toStdString(), out = tmp.filePath("out").toStdString();

  ASSERT_EQ(runHdiffz({"-f", "-c-zstd-0", old, newFile.toStdString(), diff}), 0);
  ASSERT_EQ(runHpatchz({"-f", old, diff, out}), 0);
  EXPECT_EQ(fakes::fileBytes(QString::fromStdString(out)), pair.newData);
  const qint64 deltaSize = QFileInfo(QString::fromStdString(diff)).size();
  // The size is checked after the rebuild, so a delta that is small because it is wrong fails on
  // its contents first.
  if (pair.maxDelta > 0) {
    EXPECT_LE(deltaSize, pair.maxDelta);
  }
}

// The parameter is an index and the range leaves out its end, so a new entry in cases() is picked
// up without a change here.
INSTANTIATE_TEST_SUITE_P(Pairs, HdiffRoundTrip, ::testing::Range<size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           // GoogleTest takes only letters, digits and underscores in these names
                           // and needs them to be unique, while the case names contain spaces and
                           // commas.
                           return testName(cases()[info.param].name);
                         });

// Without -c every section is stored raw; with a level and window the sections are compressed.
TEST(HdiffOptions, UncompressedAndTunedCompressionBothRoundTrip) {
  auto files = sceneFiles(6, 40000, 20);
  const QByteArray oldTar = makeTar(files);
  overwrite(files[2].data, 500, "CHANGED");
  const QByteArray newTar = makeTar(files);
  QTemporaryDir tmp;
  const std::string old = tmp.filePath("old").toStdString(), neu = tmp.filePath("new").toStdString();
  fakes::touchFile(QString::fromStdString(old), oldTar);
  fakes::touchFile(QString::fromStdString(neu), newTar);
  for (const std::string option : {"", "-c-zstd-19-24", "-c-zstd"}) {
    SCOPED_TRACE(option);
    const std::string diff = tmp.filePath("diff").toStdString(), out = tmp.filePath("out").toStdString();
    std::vector<std::string> args{"-f", old, neu, diff};
    // The plain round must leave the option out altogether, as an empty string would still count
    // as an argument.
    if (!option.empty()) args.insert(args.begin(), option);
    ASSERT_EQ(runHdiffz(args), 0);
    const QByteArray delta = fakes::fileBytes(QString::fromStdString(diff));
    // The lengths are given so that the closing NUL is compared too: 8 characters and the NUL make
    // 9. Without it, the raw prefix would also match a delta whose header goes on with zstd.
    EXPECT_TRUE(delta.startsWith(option.empty() ? QByteArray("HDIFF13&\0", 9) : QByteArray("HDIFF13&zstd\0", 13)));
    ASSERT_EQ(runHpatchz({"-f", old, diff, out}), 0);
    EXPECT_EQ(fakes::fileBytes(QString::fromStdString(out)), newTar);
  }
}

// Both programs as processes, the way support and benchmarks use them.
TEST(HdiffPrograms, DiffAndPatchAsProcesses) {
  auto files = sceneFiles(6, 30000, 30);
  const QByteArray oldTar = makeTar(files);
  files[1].data.insert(10, "inserted text");
  const QByteArray newTar = makeTar(files);
  QTemporaryDir tmp;
  const QString old = tmp.filePath("old"), neu = tmp.filePath("new"), diff = tmp.filePath("d"), out = tmp.filePath("o");
  fakes::touchFile(old, oldTar);
  fakes::touchFile(neu, newTar);
  ASSERT_EQ(runProgram(VORLANE_HDIFFZ_PATH, {"-f", "-c-zstd-0", old, neu, diff}), 0);
  ASSERT_EQ(runProgram(VORLANE_HPATCHZ_PATH, {"-f", old, diff, out}), 0);
  EXPECT_EQ(fakes::fileBytes(out), newTar);
  // Patching into the old file itself replaces it only once the result is complete.
  ASSERT_EQ(runProgram(VORLANE_HPATCHZ_PATH, {"-f", old, diff, old}), 0);
  // This run has to come last, because afterwards the old bytes that the delta applies to are
  // gone.
  EXPECT_EQ(fakes::fileBytes(old), newTar);
}

}  // namespace
}  // namespace vorlane::hdiff::testing
