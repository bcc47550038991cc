#pragma once

// The dependency folder of downloaded files, as a storage area.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/state/storage/base_storage_controller.h"

namespace vorlane {

// Bytes of the regular files under `folder`, links not followed; 0 when the folder is missing.
// Raises when any part of it cannot be read. Blocking: run it on a worker.
std::uint64_t depsFolderBytes(const QString& folder);

struct DepsClearResult {
  std::size_t removed = 0;  // direct entries deleted
  std::string error;        // empty on success
};

// Deletes the direct entries of `folder` one by one, in listing order, each with its content;
// links are removed as links. The folder itself stays. Stops at the first failure. Blocking.
DepsClearResult clearDepsFolder(const QString& folder);

class DepsStorageController final : public BaseStorageController {
 public:
  QCoro::Task<> clearStorage() override;

 protected:
  QCoro::Task<double> computeSize() override;
};

extern const state::NotifierProvider<DepsStorageController> depsStorageControllerProvider;

}  // namespace vorlane
