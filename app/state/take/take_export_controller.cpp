/*
 * Copies a take's files into a chosen folder on a worker thread, and holds a copying flag and the
 * last outcome as state. A file that fails adds a problem line and the loop goes on, so one
 * outcome can hold both landed files and problems.
 */
#include "app/state/take/take_export_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <filesystem>
#include <system_error>
#include <utility>

namespace vorlane {

TakeFileCopyOutcome copyTakeFiles(const std::vector<TakeFileCopy>& files, const QString& folder) {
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
    const QString target = QDir(folder).filePath(file.targetName);
    // The copy goes to a unique hidden name in the same folder and is then renamed, so the target
    // name never shows a half-copied file. QFile::copy refuses an existing destination; the rename
    // is what replaces an older target.
    const QString partial =
        QDir(folder).filePath(QStringLiteral(".") + file.targetName + QStringLiteral(".") +
                              QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".part"));
    if (!QFile::copy(*file.source, partial)) {
      QFile::remove(partial);
      out.problems << file.label + QStringLiteral(": could not be copied");
      continue;
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(partial.toStdU16String()), std::filesystem::path(target.toStdU16String()), error);
    if (error) {
      QFile::remove(partial);
      out.problems << file.label + QStringLiteral(": ") + QString::fromStdString(error.message());
      continue;
    }
    ++out.landed;
  }
  return out;
}

const state::NotifierFamily<TakeExportController, std::string> takeExportProvider("takeExportProvider");

QCoro::Task<TakeFileCopyOutcome> TakeExportController::exportFiles(QString folder, std::vector<TakeFileCopy> files) {
  // A call during a running copy returns a default outcome at once and copies nothing. Nothing
  // suspends between this test and setting the flag, so two calls cannot both pass.
  if (state().copying) co_return TakeFileCopyOutcome{};
  const state::WorkGuard guard = this->guard();
  setState({.copying = true, .outcome = state().outcome});
  TakeFileCopyOutcome outcome = co_await QtConcurrent::run(copyTakeFiles, std::move(files), std::move(folder));
  // The files landed whether or not the dialog still watches.
  if (!guard.stale()) setState({.copying = false, .outcome = outcome});
  co_return outcome;
}

}  // namespace vorlane
