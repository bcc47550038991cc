#pragma once

// Whether a scene's folder is on disk, for the scene files list: the folder whose manifest names
// the composable, looked up again whenever the version's state changes. Discarded when nobody
// looks.

#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/state/container.h"

namespace vorlane {

struct BlendFolderKey {
  std::string composableUid;
  std::optional<std::int64_t> versionId;
  bool operator==(const BlendFolderKey&) const = default;
};

struct BlendFolderExists {
  bool exists = false;
  std::optional<QString> folder;
  bool operator==(const BlendFolderExists&) const = default;
};

class BlendFolderExistsController : public state::AsyncNotifier<BlendFolderExists> {
 public:
  explicit BlendFolderExistsController(BlendFolderKey key) : key_(std::move(key)) {}

 protected:
  QCoro::Task<BlendFolderExists> buildAsync() override;
  const BlendFolderKey& key() const { return key_; }

 private:
  BlendFolderKey key_;
};

extern const state::NotifierFamily<BlendFolderExistsController, BlendFolderKey> blendFolderExistsProvider;

}  // namespace vorlane

template <>
struct std::hash<vorlane::BlendFolderKey> {
  std::size_t operator()(const vorlane::BlendFolderKey& k) const {
    return std::hash<std::string>()(k.composableUid) * 31 + std::hash<std::int64_t>()(k.versionId.value_or(-1));
  }
};
