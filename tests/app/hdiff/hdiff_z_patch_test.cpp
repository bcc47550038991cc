/*
 * Checks HDiffZPatch through its coroutine calls, waiting for each with QCoro::waitFor, which runs
 * an event loop until the task is done. A round trip goes through files in a temporary folder:
 * createDeltaAsync writes the delta from old to new, patchFileAsync rebuilds new from old and that
 * delta, and the bytes are compared. Other tests cover overlapping calls, an empty old path, and
 * missing inputs, which must answer false and leave no output file.
 */
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <vector>

#include "app/hdiff/hdiff_z_patch.h"
#include "tests/app/hdiff/hdiff_test_util.h"

namespace vorlane {
namespace {

using hdiff::testing::randomBytes;
using hdiff::testing::textBytes;

// Records the order in which tasks finish, on the thread that awaits them.
QCoro::Task<bool> recordWhenDone(QCoro::Task<bool> task, std::vector<int>* order, int tag) {
  // The tag is added after this resumes, so the order recorded is the one the awaiting side sees.
  // The vector has to outlive the task, which holds a bare pointer to it.
  const bool result = co_await task;
  order->push_back(tag);
  co_return result;
}

TEST(HDiffZPatch, DeltaMadeAndAppliedOnTheWorker) {
  QTemporaryDir tmp;
  const QByteArray oldData = textBytes(300000, 1);
  QByteArray newData = oldData;
  // Moves the 299,000 bytes after it by 11, so the delta stays under 1000 bytes only if matches
  // are found at a changed offset.
  newData.insert(1000, "a new line\n");
  fakes::touchFile(tmp.filePath("old"), oldData);
  fakes::touchFile(tmp.filePath("new"), newData);
  EXPECT_TRUE(
      QCoro::waitFor(HDiffZPatch::createDeltaAsync(tmp.filePath("old"), tmp.filePath("new"), tmp.filePath("d"))));
  EXPECT_LT(QFileInfo(tmp.filePath("d")).size(), 1000);
  EXPECT_TRUE(QCoro::waitFor(HDiffZPatch::patchFileAsync(tmp.filePath("old"), tmp.filePath("d"), tmp.filePath("out"))));
  EXPECT_EQ(fakes::fileBytes(tmp.filePath("out")), newData);
}

// Two commands sent back to back both get their own answer, and the second runs only after the
// first: the quick failing one cannot overtake the slow one.
TEST(HDiffZPatch, BackToBackPatchesRunInOrderWithTheirOwnResults) {
  QTemporaryDir tmp;
  const QByteArray oldData = randomBytes(6 << 20, 2);
  QByteArray newData = oldData;
  // Spreads 1,536 one-byte edits (6 MiB / 4096) over the whole file, so that the slow patch has
  // work from start to end.
  for (int i = 0; i < newData.size(); i += 4096) newData[i] = static_cast<char>(newData[i] + 1);
  fakes::touchFile(tmp.filePath("old"), oldData);
  fakes::touchFile(tmp.filePath("new"), newData);
  ASSERT_TRUE(
      QCoro::waitFor(HDiffZPatch::createDeltaAsync(tmp.filePath("old"), tmp.filePath("new"), tmp.filePath("d"))));

  std::vector<int> order;
  // QCoro tasks start when called, not when awaited, so both patches are requested before the
  // first wait below.
  auto slow = recordWhenDone(HDiffZPatch::patchFileAsync(tmp.filePath("old"), tmp.filePath("d"), tmp.filePath("o1")),
                             &order, 1);
  auto quick = recordWhenDone(
      HDiffZPatch::patchFileAsync(tmp.filePath("missing"), tmp.filePath("d"), tmp.filePath("o2")), &order, 2);
  EXPECT_FALSE(QCoro::waitFor(quick));
  EXPECT_TRUE(QCoro::waitFor(slow));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(fakes::fileBytes(tmp.filePath("o1")), newData);
  EXPECT_FALSE(QFileInfo::exists(tmp.filePath("o2")));
}

TEST(HDiffZPatch, EmptyOldPathRebuildsAFileFromADeltaOfNothing) {
  QTemporaryDir tmp;
  const QByteArray data = textBytes(50000, 3);
  fakes::touchFile(tmp.filePath("archive"), data);
  ASSERT_TRUE(QCoro::waitFor(HDiffZPatch::createDeltaAsync(QString(), tmp.filePath("archive"), tmp.filePath("d"))));
  EXPECT_TRUE(QCoro::waitFor(HDiffZPatch::patchFileAsync(QString(), tmp.filePath("d"), tmp.filePath("out"))));
  EXPECT_EQ(fakes::fileBytes(tmp.filePath("out")), data);
}

TEST(HDiffZPatch, MissingInputAnswersFalseWithoutThrowing) {
  QTemporaryDir tmp;
  fakes::touchFile(tmp.filePath("new"), "content");
  // Both start as true, so a call that throws before its assignment fails the EXPECT_FALSE checks
  // too.
  bool created = true, patched = true;
  EXPECT_NO_THROW(created = QCoro::waitFor(
                      HDiffZPatch::createDeltaAsync(tmp.filePath("missing"), tmp.filePath("new"), tmp.filePath("d"))));
  EXPECT_NO_THROW(patched = QCoro::waitFor(
                      HDiffZPatch::patchFileAsync(tmp.filePath("new"), tmp.filePath("missing"), tmp.filePath("out"))));
  EXPECT_FALSE(created);
  EXPECT_FALSE(patched);
  EXPECT_FALSE(QFileInfo::exists(tmp.filePath("d")));
  EXPECT_FALSE(QFileInfo::exists(tmp.filePath("out")));
}

}  // namespace
}  // namespace vorlane
