/*
 * Exercises copying a take's files into a chosen folder, first through a plain function and then
 * through the holder behind a dialog. The function takes a label, a source path and a target name
 * per file, and returns how many landed plus a line for each that did not. The holder wraps that
 * outcome in a state kept per dialog, which goes from copying to finished. Both tests work on real
 * temporary folders and list them afterwards to see exactly what was left behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "app/state/container.h"
#include "app/state/takes/take_export_controller.h"
#include "tests/support/run_task.h"
#include "tests/support/test_files.h"

namespace vorlane::take_export_test {
namespace {

TEST(TakeExport, CopiesLandWholeOrNotAtAll) {
  QTemporaryDir deps;
  QTemporaryDir chosen;
  QFile source(deps.filePath("plate[Vorlane].png"));
  fakes::touchFile(source.fileName(), QByteArray(4096, 'p'));
  // An older export of the same name is replaced, not kept beside.
  fakes::touchFile(chosen.filePath("K_Take-1-backplate.png"), "old");

  // The three entries are a file that exists, a path where nothing was downloaded and no path at
  // all. The last two get different texts, and the good file still lands.
  const TakeFileCopyOutcome outcome =
      copyTakeFiles({{"Backplate", source.fileName(), "K_Take-1-backplate.png"},
                     {"Depth", deps.filePath("never-downloaded.zip"), "K_Take-1-depth.zip"},
                     {"Frame Data", std::nullopt, QString()}},
                    chosen.path());
  EXPECT_EQ(outcome.landed, 1);
  EXPECT_EQ(outcome.problems, (QStringList{"Depth: not downloaded", "Frame Data: the take has no such file"}));
  // Hidden files are listed too, so a temporary file left by the copy would fail this.
  EXPECT_EQ(QDir(chosen.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"K_Take-1-backplate.png"});
  QFile landed(chosen.filePath("K_Take-1-backplate.png"));
  ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
  EXPECT_EQ(landed.readAll(), QByteArray(4096, 'p'));

  // A folder that cannot be written keeps nothing half-copied.
  const TakeFileCopyOutcome failed =
      copyTakeFiles({{"Backplate", source.fileName(), "x.png"}}, chosen.filePath("missing/folder"));
  EXPECT_EQ(failed.landed, 0);
  EXPECT_EQ(failed.problems, QStringList{"Backplate: could not be copied"});
}

// The dialog's holder copies on a worker: it shows copying until the files are in place, then
// keeps what landed, and refuses a second export while one copies.
TEST(TakeExport, TheDialogsHolderShowsTheCopyAndItsOutcome) {
  QTemporaryDir deps;
  QTemporaryDir chosen;
  fakes::touchFile(deps.filePath("matte.png"), "m");
  state::Container c;
  std::vector<TakeExportState> seen;
  state::Subscription sub =
      c.listen(takeExportProvider("dialog-1"), [&](const auto&, const TakeExportState& s) { seen.push_back(s); });
  TakeExportController& holder = c.notifier(takeExportProvider("dialog-1"));

  QCoro::Task<TakeFileCopyOutcome> first =
      holder.exportFiles(chosen.path(), {{"Matte", deps.filePath("matte.png"), "K-matte.png"}});
  // The state already says copying before anything waits on the first task, which is what lets the
  // next call be refused.
  EXPECT_TRUE(c.read(takeExportProvider("dialog-1")).copying);
  // A refused export returns a default outcome; the folder listing below shows that again.png was
  // not written.
  EXPECT_EQ(fakes::runTask(holder.exportFiles(chosen.path(), {{"Matte", deps.filePath("matte.png"), "again.png"}})),
            TakeFileCopyOutcome{});
  const TakeFileCopyOutcome outcome = fakes::runTask(std::move(first));

  EXPECT_EQ(outcome, (TakeFileCopyOutcome{1, {}}));
  // Two states in all: the refused call must publish nothing.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].copying);
  EXPECT_EQ(seen[1], (TakeExportState{false, outcome}));
  EXPECT_EQ(QDir(chosen.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"K-matte.png"});
  EXPECT_FALSE(c.read(takeExportProvider("dialog-2")).outcome) << "another dialog starts idle";
}

}  // namespace
}  // namespace vorlane::take_export_test
