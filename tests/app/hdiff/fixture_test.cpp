#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/app/hdiff/hdiff_test_util.h"

namespace vorlane::hdiff::testing {
namespace {

// Deltas written by the real tool must apply byte-exactly with our program.
TEST(HdiffFixtures, EveryFixtureAppliesWithTheProgram) {
  QTemporaryDir tmp;
  const QStringList names = fixtureNames();
  ASSERT_EQ(names.size(), 9);
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QString dir = fixtureDir(name);
    const QString out = tmp.filePath(name + ".out");
    EXPECT_EQ(runProgram(VORLANE_HPATCHZ_PATH, {"-f", dir + "/old", dir + "/diff", out}), 0);
    EXPECT_EQ(fakes::fileBytes(out), fakes::fileBytes(dir + "/new"));
  }
}

// The empty-old fixture was made with "" as OLD; the empty text is accepted as empty content.
TEST(HdiffFixtures, EmptyOldTextAppliesADeltaMadeFromNothing) {
  QTemporaryDir tmp;
  const QString dir = fixtureDir("04-empty-old-zstd0");
  const QString out = tmp.filePath("out");
  EXPECT_EQ(runProgram(VORLANE_HPATCHZ_PATH, {"-f", "", dir + "/diff", out}), 0);
  EXPECT_EQ(fakes::fileBytes(out), fakes::fileBytes(dir + "/new"));
  // The same delta against non-empty old content is refused: the sizes do not agree.
  EXPECT_EQ(runProgram(VORLANE_HPATCHZ_PATH, {"-f", fixtureDir("01-tar-zstd0") + "/old", dir + "/diff", out}), 6);
}

// Our deltas of the fixture pairs rebuild NEW and stay within 10 % of the real tool's size;
// where no zstd output is involved the writer's rules make them byte-identical.
TEST(HdiffFixtures, OurDeltasAreSmallAndApply) {
  QTemporaryDir tmp;
  const QStringList byteIdentical{"05-identical-zstd0", "06-random-zstd0", "08-tiny-zstd0"};
  for (const QString& name : fixtureNames()) {
    SCOPED_TRACE(name.toStdString());
    const QString dir = fixtureDir(name);
    const std::string old = (dir + "/old").toStdString(), neu = (dir + "/new").toStdString();
    const std::string diff = tmp.filePath(name + ".diff").toStdString();
    const std::string out = tmp.filePath(name + ".out").toStdString();
    ASSERT_EQ(runHdiffz({"-f", "-c-zstd-0", old, neu, diff}), 0);
    const QByteArray ours = fakes::fileBytes(QString::fromStdString(diff));
    const QByteArray real = fakes::fileBytes(dir + "/diff");
    EXPECT_LE(ours.size(), real.size() * 11 / 10) << "ours " << ours.size() << ", real " << real.size();
    if (byteIdentical.contains(name)) {
      EXPECT_EQ(ours, real);
    }
    ASSERT_EQ(runHpatchz({"-f", old, diff, out}), 0);
    EXPECT_EQ(fakes::fileBytes(QString::fromStdString(out)), fakes::fileBytes(dir + "/new"));
  }
}

// With both OLD and NEW empty the delta is the bare header.
TEST(HdiffFixtures, EmptyToEmptyIsTheBareHeader) {
  QTemporaryDir tmp;
  const QString empty = tmp.filePath("empty");
  fakes::touchFile(empty, {});
  const std::string diff = tmp.filePath("diff").toStdString(), out = tmp.filePath("out").toStdString();
  ASSERT_EQ(runHdiffz({"-f", "-c-zstd-0", "", empty.toStdString(), diff}), 0);
  EXPECT_EQ(fakes::fileBytes(QString::fromStdString(diff)), QByteArray("HDIFF13&zstd\0", 13) + QByteArray(11, '\0'));
  ASSERT_EQ(runHpatchz({"-f", "", diff, out}), 0);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(out)).exists());
  EXPECT_EQ(QFileInfo(QString::fromStdString(out)).size(), 0);
}

}  // namespace
}  // namespace vorlane::hdiff::testing
