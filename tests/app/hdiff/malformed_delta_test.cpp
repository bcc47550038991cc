/*
 * Feeds damaged deltas and wrong command lines to the in-process entry points of the two programs,
 * and checks the exit code and that no output is left behind. A table of edits to known fixture
 * deltas drives one parameterized test per row; each row builds its delta, which is written to a
 * temporary folder and applied to the old content of the row's fixture. A second table holds whole
 * argument lists, run against a fresh copy of a small fixture. The last test damages deltas at
 * random and accepts success or failure, but no leftovers after a failure.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/app/hdiff/hdiff_test_util.h"

namespace vorlane::hdiff::testing {
namespace {

QByteArray fixtureDelta(const char* name) { return fakes::fileBytes(fixtureDir(name) + "/diff"); }

// Takes the delta by value, so the caller's bytes stay as they are. The mask picks the bits to
// turn over: 0x01 on the leading 'H' (0x48) gives 'I' (0x49). `at` must lie inside the delta.
QByteArray flip(QByteArray d, qsizetype at, char mask) {
  d[at] = static_cast<char>(d[at] ^ mask);
  return d;
}

// Overwrites in place, so the offsets after the change still hold, provided that at + bytes.size()
// stays within the delta. A literal passed as `bytes` ends at its first NUL, so it cannot carry a
// zero byte.
QByteArray put(QByteArray d, qsizetype at, const QByteArray& bytes) { return d.replace(at, bytes.size(), bytes); }

struct Bad {
  const char* name;
  const char* fixture;  // whose old content the delta is applied to
  // Called when the test runs. The table is already needed for its size and names when the tests
  // are registered, and no fixture has to be read for that.
  std::function<QByteArray()> delta;
  // The table expects 9 for a header that cannot be read, 10 for a compress type that does not
  // fit, 6 for old content that does not match, 11 (HDIFF13) or 16 (HDIFFSF20) for a body that
  // disagrees with its header, and 23 for a broken zstd frame.
  int exitCode;
};

// Fixture 01 (HDIFF13, only new data compressed): magic 0..12, newSize 13..15, oldSize 16..18,
// coverCount 19, section sizes 20..29, covers from 30, control 139, code 159, zstd new data 171.
// Fixture 03 (HDIFFSF20, zstd): magic 0..14, newSize 15..17, oldSize 18..20, coverCount 21,
// stepMemSize 22..23, stream size 24..25, compressed size 26..27, stream from 28.
const std::vector<Bad>& badDeltas() {
  // Static, so that the captureless lambdas in the table can use these helpers. Each call reads
  // the fixture again and gives a new copy to edit.
  static const auto d01 = [] { return fixtureDelta("01-tar-zstd0"); };
  static const auto d03 = [] { return fixtureDelta("03-tar-sd-zstd0"); };
  static const auto d09 = [] { return fixtureDelta("09-tiny-sd-zstd0"); };
  // Sizes are stored seven bits to a byte, with the high bit set on all but the last byte.
  // Flipping bit 0 of a field's last byte therefore changes the number but not the field's width,
  // and later offsets stay valid. "\xFF\x7F" is the largest two-byte value, 16383. For the
  // stream's cover count, masks 0x01 and 0x03 mean one more and one less only while its low two
  // bits are 10, as in 2 to 3 and 2 to 1; a new fixture can break that.
  static const std::vector<Bad> all = {
      {"empty file", "01-tar-zstd0", [] { return QByteArray(); }, 9},
      {"cut inside the magic", "01-tar-zstd0", [] { return d01().left(5); }, 9},
      {"cut after the compress type", "01-tar-zstd0", [] { return d01().left(13); }, 9},
      {"cut inside the sizes", "01-tar-zstd0", [] { return d01().left(20); }, 9},
      {"header only", "01-tar-zstd0", [] { return d01().left(30); }, 11},
      {"cut in the covers", "01-tar-zstd0", [] { return d01().left(100); }, 11},
      {"cut in the control", "01-tar-zstd0", [] { return d01().left(150); }, 11},
      {"cut in the code", "01-tar-zstd0", [] { return d01().left(165); }, 11},
      {"cut in the new data", "01-tar-zstd0", [] { return d01().left(1000); }, 11},
      {"last byte missing", "01-tar-zstd0", [] { return d01().chopped(1); }, 11},
      {"one byte too many", "01-tar-zstd0", [] { return d01() + 'x'; }, 11},
      {"magic", "01-tar-zstd0", [] { return flip(d01(), 0, 0x01); }, 9},
      {"version", "01-tar-zstd0", [] { return flip(d01(), 6, 0x01); }, 9},
      {"compress type", "01-tar-zstd0", [] { return flip(d01(), 9, 0x01); }, 10},
      {"new size", "01-tar-zstd0", [] { return flip(d01(), 15, 0x01); }, 11},
      {"old size", "01-tar-zstd0", [] { return flip(d01(), 18, 0x01); }, 6},
      {"cover count", "01-tar-zstd0", [] { return flip(d01(), 19, 0x01); }, 11},
      {"covers size", "01-tar-zstd0", [] { return flip(d01(), 20, 0x01); }, 11},
      {"covers stored size", "01-tar-zstd0", [] { return flip(d01(), 21, 0x01); }, 11},
      {"control size", "01-tar-zstd0", [] { return flip(d01(), 22, 0x01); }, 11},
      {"control stored size", "01-tar-zstd0", [] { return flip(d01(), 23, 0x01); }, 11},
      {"code size", "01-tar-zstd0", [] { return flip(d01(), 24, 0x01); }, 11},
      {"code stored size", "01-tar-zstd0", [] { return flip(d01(), 25, 0x01); }, 11},
      {"new data size", "01-tar-zstd0", [] { return flip(d01(), 27, 0x01); }, 11},
      {"new data stored size", "01-tar-zstd0", [] { return flip(d01(), 29, 0x01); }, 11},
      {"new data size beyond its frame", "01-tar-zstd0", [] { return put(d01(), 26, "\xF7\x67"); }, 11},
      {"zstd frame damaged", "01-tar-zstd0", [] { return flip(d01(), 171, 0x40); }, 23},
      {"compressed data without a compress type", "01-tar-zstd0",
       [] { return QByteArray("HDIFF13&", 8) + d01().mid(12); }, 10},
      {"unknown compressor", "01-tar-zstd0", [] { return put(d01(), 8, "lzma"); }, 10},
      {"another delta format", "01-tar-zstd0", [] { return QByteArray("BSDIFF40") + d01().mid(8); }, 9},
      {"delta for other old content", "06-random-zstd0", [] { return d01(); }, 6},
      {"stream: cut inside the header", "03-tar-sd-zstd0", [] { return d03().left(20); }, 9},
      {"stream: header only", "03-tar-sd-zstd0", [] { return d03().left(28); }, 16},
      {"stream: cut in the data", "03-tar-sd-zstd0", [] { return d03().left(1500); }, 16},
      {"stream: compressed larger than raw", "03-tar-sd-zstd0", [] { return put(d03(), 26, "\xFF\x7F"); }, 9},
      {"stream: step limit above the stream", "03-tar-sd-zstd0", [] { return put(d03(), 22, "\xFF\x7F"); }, 9},
      {"stream: step limit too small", "03-tar-sd-zstd0", [] { return put(d03(), 23, "\x0B"); }, 16},
      {"stream: cover count one more", "03-tar-sd-zstd0", [] { return flip(d03(), 21, 0x01); }, 16},
      {"stream: cover count one less", "03-tar-sd-zstd0", [] { return flip(d03(), 21, 0x03); }, 16},
      {"stream: new size", "03-tar-sd-zstd0", [] { return flip(d03(), 17, 0x01); }, 16},
      {"stream: old size", "03-tar-sd-zstd0", [] { return flip(d03(), 20, 0x01); }, 6},
      {"stream: zstd frame damaged", "03-tar-sd-zstd0", [] { return flip(d03(), 28, 0x40); }, 23},
      {"raw stream: last byte missing", "09-tiny-sd-zstd0", [] { return d09().chopped(1); }, 16},
      {"raw stream: step larger than the stream", "09-tiny-sd-zstd0", [] { return flip(d09(), 21, 0x10); }, 16},
  };
  return all;
}

class MalformedDelta : public ::testing::TestWithParam<size_t> {};

// A bad delta ends in the expected exit code and leaves no output, not even a temporary file.
TEST_P(MalformedDelta, FailsWithoutOutput) {
  const Bad& bad = badDeltas()[GetParam()];
  QTemporaryDir tmp;
  const QString diff = tmp.filePath("diff");
  fakes::touchFile(diff, bad.delta());
  // The output gets a folder of its own, apart from the delta, so that anything found in it was
  // left by the patcher.
  QDir outDir(tmp.filePath("out"));
  ASSERT_TRUE(outDir.mkpath("."));
  const std::string old = (fixtureDir(bad.fixture) + "/old").toStdString();
  EXPECT_EQ(runHpatchz({"-f", old, diff.toStdString(), outDir.filePath("new").toStdString()}), bad.exitCode);
  EXPECT_TRUE(outDir.isEmpty()) << outDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
}

// The parameter is a row index, giving one test per row. GoogleTest refuses duplicate names within
// a suite, so testName must turn each row's name into a different one.
INSTANTIATE_TEST_SUITE_P(Table, MalformedDelta, ::testing::Range<size_t>(0, badDeltas().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return testName(badDeltas()[info.param].name);
                         });

struct BadCall {
  const char* name;
  // Picks the program: true runs runHpatchz, false runs runHdiffz.
  bool patch;
  std::function<std::vector<std::string>(const std::string& dir)> args;  // dir holds old, new, diff
  int exitCode;
};

// Wrong command lines and missing or clashing paths, for both programs.
TEST(HdiffCommandLine, BadCallsFailWithoutOutput) {
  // The two programs report similar mistakes differently: a missing input is 2 for patch and 13
  // for diff, a clashing output 12 and 13. Bad arguments are 1 and an output that is a folder is 3
  // for both.
  const std::vector<BadCall> calls = {
      {"patch: unknown option", true,
       [](const std::string& d) {
         // The paths are all usable and the output is new, which leaves the option as the only
         // thing wrong.
         return std::vector<std::string>{"-x", d + "/old", d + "/diff", d + "/out"};
       },
       1},
      {"patch: two paths", true,
       [](const std::string& d) {
         return std::vector<std::string>{"-f", d + "/old", d + "/diff"};
       },
       1},
      {"patch: empty delta path", true,
       [](const std::string& d) {
         // The empty string still counts as an argument, so this differs from the call with two
         // paths: the number is right, the value is not.
         return std::vector<std::string>{"-f", d + "/old", "", d + "/out"};
       },
       1},
      {"patch: missing delta", true,
       [](const std::string& d) {
         return std::vector<std::string>{"-f", d + "/old", d + "/nothing", d + "/out"};
       },
       2},
      {"patch: missing old", true,
       [](const std::string& d) {
         return std::vector<std::string>{"-f", d + "/nothing", d + "/diff", d + "/out"};
       },
       2},
      {"patch: old is a folder", true,
       [](const std::string& d) {
         return std::vector<std::string>{"-f", d, d + "/diff", d + "/out"};
       },
       6},
      {"patch: output is the delta", true,
       [](const std::string& d) {
         // -f is given and the call must still fail: it allows replacing an existing file, but not
         // one that is also an input.
         return std::vector<std::string>{"-f", d + "/old", d + "/diff", d + "/diff"};
       },
       12},
      {"patch: output exists without -f", true,
       [](const std::string& d) {
         // The fixture's new file is already there, so without -f the output path is taken.
         return std::vector<std::string>{d + "/old", d + "/diff", d + "/new"};
       },
       12},
      {"patch: output is a folder", true,
       [](const std::string& d) {
         return std::vector<std::string>{"-f", d + "/old", d + "/diff", d + "/dir"};
       },
       3},
      {"diff: unknown option", false,
       [](const std::string& d) {
         return std::vector<std::string>{"-q", d + "/old", d + "/new", d + "/out"};
       },
       1},
      {"diff: bad level", false,
       [](const std::string& d) {
         // The level follows the last dash, as in "-c-zstd-0"; here it is a letter.
         return std::vector<std::string>{"-c-zstd-x", d + "/old", d + "/new", d + "/out"};
       },
       1},
      {"diff: two paths", false,
       [](const std::string& d) {
         return std::vector<std::string>{"-f", d + "/old", d + "/new"};
       },
       1},
      {"diff: empty new path", false,
       [](const std::string& d) {
         return std::vector<std::string>{"-f", d + "/old", "", d + "/out"};
       },
       1},
      {"diff: missing new", false,
       [](const std::string& d) {
         return std::vector<std::string>{"-f", d + "/old", d + "/nothing", d + "/out"};
       },
       13},
      {"diff: output is new", false,
       [](const std::string& d) {
         return std::vector<std::string>{"-f", d + "/old", d + "/new", d + "/new"};
       },
       13},
      {"diff: output exists without -f", false,
       [](const std::string& d) {
         return std::vector<std::string>{d + "/old", d + "/new", d + "/diff"};
       },
       13},
      {"diff: output is a folder", false,
       [](const std::string& d) {
         return std::vector<std::string>{"-f", d + "/old", d + "/new", d + "/dir"};
       },
       3},
  };
  for (const BadCall& call : calls) {
    SCOPED_TRACE(call.name);
    // A fresh folder for each call, so that a file changed or left by one cannot affect the next.
    QTemporaryDir tmp;
    const QString fixture = fixtureDir("08-tiny-zstd0");
    // Works on copies, since several calls name one of these files as their output.
    for (const char* f : {"old", "new", "diff"}) fakes::touchFile(tmp.filePath(f), fakes::fileBytes(fixture + "/" + f));
    ASSERT_TRUE(QDir(tmp.path()).mkdir("dir"));
    const auto args = call.args(tmp.path().toStdString());
    EXPECT_EQ(call.patch ? runHpatchz(args) : runHdiffz(args), call.exitCode);
    // entryList sorts by name, hence this order. A leftover "out" or temporary file would add an
    // entry, and a deleted input would remove one.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"diff", "dir", "new", "old"}));
    // The delta is compared by content because two calls name it as their output; the listing
    // alone would not show that it was overwritten.
    EXPECT_EQ(fakes::fileBytes(tmp.filePath("diff")), fakes::fileBytes(fixture + "/diff"));
  }
}

// Random damage anywhere in a delta never crashes the patcher; a failed run leaves no output.
TEST(MalformedDeltaSweep, RandomDamageFailsCleanly) {
  // A fixed seed gives the same damage on each run, so a reported round can be repeated. Adding a
  // fixture or another draw changes the damage in the rounds after it.
  std::mt19937 rng(11);
  QTemporaryDir tmp;
  const std::string diff = tmp.filePath("diff").toStdString();
  QDir outDir(tmp.filePath("out"));
  ASSERT_TRUE(outDir.mkpath("."));
  const std::string out = outDir.filePath("new").toStdString();
  for (const char* name : {"01-tar-zstd0", "03-tar-sd-zstd0", "07-sd-multistep-zstd0", "08-tiny-zstd0"}) {
    SCOPED_TRACE(name);
    const QByteArray original = fixtureDelta(name);
    const std::string old = (fixtureDir(name) + "/old").toStdString();
    for (int round = 0; round < 100; ++round) {
      QByteArray d = original;
      // `at` is below the size, so it is a valid index, truncating there removes at least one
      // byte, and an insertion lands before an existing byte. At 0, truncation leaves an empty
      // delta. The fixture delta must not be empty, or the remainder would divide by zero.
      const qsizetype at = static_cast<qsizetype>(rng() % static_cast<uint32_t>(d.size()));
      switch (round % 3) {
        case 0:
          // Turns over a single bit: with bit 3 drawn, 0x41 becomes 0x49.
          d[at] = static_cast<char>(d[at] ^ (1 << (rng() % 8)));
          break;
        case 1:
          d.truncate(at);
          break;
        default:
          d.insert(at, static_cast<char>(rng()));
      }
      fakes::touchFile(QString::fromStdString(diff), d);
      // Exit code 0 is accepted, and the output is then not compared; the folder is checked only
      // after a failure.
      if (runHpatchz({"-f", old, diff, out}) != 0) {
        EXPECT_TRUE(outDir.isEmpty()) << "round " << round;
      }
      // Clears the output of a run that succeeded; otherwise the next failing round would find the
      // folder not empty. After a failed run there is nothing to remove, and the result is
      // ignored.
      QFile::remove(QString::fromStdString(out));
    }
  }
}

}  // namespace
}  // namespace vorlane::hdiff::testing
