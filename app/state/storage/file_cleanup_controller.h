#pragma once

// Once per run, at start: every content-addressed file of the dependency folder is compared with
// the MD5 its name promises, and damaged files are removed.

#include <QDateTime>
#include <QString>

#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/state/container.h"

namespace vorlane {

struct IntegrityCheckReport {
  std::vector<std::string> deleted;  // file names
  std::vector<std::string> skipped;  // names that are not content-addressed, links, newer files
};

// Checks the direct children of `depsFolder`. Only names of the form <32 lower-case hex
// digits>[Vorlane]<ext> are judged; links are never followed; files changed at or after
// `startedAt` (a download in progress) are left alone. Blocking: run it on a worker. A failed read
// or deletion raises and ends the check.
IntegrityCheckReport checkDependencyFolder(const QString& depsFolder, const QDateTime& startedAt);

QCoro::Task<> depsIntegrityCheck(state::Container& container);

class FileCleanupController final : public state::StateHolder<bool> {
 protected:
  bool build() override;
};

inline const state::NotifierProvider<FileCleanupController> fileCleanupControllerProvider(
    "fileCleanupControllerProvider", state::Lifetime::KeepAlive);

}  // namespace vorlane
