#pragma once

// What a run of the fake cloud program changed, kept for its next run: the sign-in users and
// their refresh tokens, the account and its wallet, the workspaces, scenes, versions, takes,
// renders and jobs, and the files stored since the seeds (uploads, finished renders). Addresses of
// the storage host are signed again at restore, for the new port and signing key.

#include <QString>

#include <functional>
#include <string>

#include "tools/fake_cloud/cloud_state.h"

namespace vorlane::fake_cloud {

// The state worth keeping; `seedFiles` are the keys the seeds stored, which need not be kept.
Json saveCloudState(const CloudCore& core, const std::map<std::string, QByteArray>& seedFiles);

// Replaces the kept parts of `core.state` with `saved`; every address of `saved` on its old
// storage host is signed anew with `sign`. A file that is no kept state changes nothing.
using StateSign = std::function<std::string(const std::string& key, qint64 validSeconds)>;
bool restoreCloudState(CloudCore& core, const Json& saved, const StateSign& sign, QString* error);

// The file is replaced whole (written beside it, then renamed over it), so a crash mid-write
// leaves the previous state.
bool writeCloudStateFile(const QString& path, const Json& saved, QString* error);
// Null when there is no file; false (and why) when it cannot be read as a kept state.
bool readCloudStateFile(const QString& path, Json* saved, QString* error);

}  // namespace vorlane::fake_cloud
