/*
 * Copies a take's files into a chosen folder on a worker thread and keeps the dialog's state in
 * step. The controller marks itself as copying, waits for the blocking copy loop, then stores the
 * outcome and returns it. One file's failure becomes a problem line and the loop goes on.
 */
#include "app/state/takes/take_export_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <string>
#include <utility>

#include "app/state/directories/directory_providers.h"
#include "app/storage/file_into_place.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace take_export {
namespace {

Logger& log() { return Logger::get("take_export"); }

}  // namespace
}  // namespace take_export

TakeFileCopyOutcome copyTakeFiles(const std::vector<TakeFileCopy>& files, const QString& folder,
                                  const QString& temporaryList) {
  // Each file ends as a landing or a problem: of three files, one without a source and one not on
  // disk, landed is 1 and problems holds two lines.
  TakeFileCopyOutcome out;
  for (const TakeFileCopy& file : files) {
    if (!file.source) {
      out.problems << file.label + QStringLiteral(": the take has no such file");
      continue;
    }
    if (!QFileInfo(*file.source).isFile()) {
      out.problems << file.label + QStringLiteral(": not downloaded");
      continue;
    }
    try {
      // Replaces an older export of the same name in one step.
      copyIntoPlace(*file.source, QDir(folder).filePath(file.targetName), temporaryList);
    } catch (const FileSystemError& e) {
      take_export::log().warning(std::string("take export: ") + e.what());
      out.problems << file.label + QStringLiteral(": could not be copied");
      continue;
    }
    ++out.landed;
  }
  return out;
}

const state::NotifierFamily<TakeExportController, std::string> takeExportProvider("takeExportProvider");

QCoro::Task<TakeFileCopyOutcome> TakeExportController::exportFiles(QString folder, std::vector<TakeFileCopy> files) {
  // No suspension lies between this test and the setState that marks copying, so a second call
  // cannot slip in. It gets zero landed and no problems.
  if (state().copying) co_return TakeFileCopyOutcome{};
  const state::WorkGuard guard = this->guard();
  // The previous outcome stays visible while the new copy runs.
  setState({.copying = true, .outcome = state().outcome});
  // Read before the wait, while the holder is known to exist.
  const QString temporaryList = ref().read(temporaryListDirectoryProvider);
  TakeFileCopyOutcome outcome =
      co_await QtConcurrent::run(copyTakeFiles, std::move(files), std::move(folder), temporaryList);
  // The files landed whether or not the dialog still watches.
  if (!guard.stale()) setState({.copying = false, .outcome = outcome});
  co_return outcome;
}

}  // namespace vorlane
