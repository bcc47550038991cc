#pragma once

// Once per run, at start: every content-addressed file of the dependency folder is compared with
// the MD5 its name promises, and damaged files are removed; the work folders that killed unpacking
// runs left in the dependency folder and anywhere in the scenes folder (once it is known) go too.

#include <QDateTime>
#include <QString>

#include <set>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/state/container.h"

namespace vorlane {

struct IntegrityCheckReport {
  std::vector<std::string> deleted;  // file names
  std::vector<std::string> skipped;  // links, files changed after the check started
};

// Checks the direct children of `depsFolder`, listed once, in listing order. Only names of the
// form <32 lower-case hex digits>[Vorlane]<ext> can pass; links are never followed; a file changed
// after `startedAt` (a download in progress) is left alone, while a modification time in the future
// (clock skew, restored backups) is judged like any other. Each deletion is logged before it
// happens. Reading runs on two workers at once, their verdicts carried out in listing order;
// deleting runs on a worker too; a failed read or deletion raises and ends the check.
QCoro::Task<IntegrityCheckReport> checkDependencyFolder(QString depsFolder, QDateTime startedAt);

QCoro::Task<> depsIntegrityCheck(state::Container& container);

// Removes the temporaries a killed run left listed in `listFolder` (file_into_place.h).
QCoro::Task<> removeListedTemporariesIn(QString listFolder);

// Removes the work folders that no run holds: in `folder` itself, or in it and below; logs what went.
QCoro::Task<> removeWorkLeftoversIn(QString folder, bool below);

class FileCleanupController final : public state::StateHolder<bool> {
 protected:
  bool build() override;

 private:
  void sweepScenes(const std::string& root);
  std::set<std::string> sweptScenes_;
};

extern const state::NotifierProvider<FileCleanupController> fileCleanupControllerProvider;

}  // namespace vorlane
