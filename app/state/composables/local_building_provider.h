#pragma once

// Per composable id, the id of its version being built on this machine (a Blender save or a
// conversion), or none. The cells live for the run, so that a build ending unobserved still resets
// its composable's cell.

#include <cstdint>
#include <optional>

#include "app/state/container.h"

namespace vorlane {

class LocalBuildingComposableVersion final : public state::StateHolder<std::optional<std::int64_t>> {
 public:
  explicit LocalBuildingComposableVersion(std::int64_t composableId) : composableId_(composableId) {}

  std::int64_t composableId() const { return composableId_; }
  void set(std::optional<std::int64_t> versionId) { setState(versionId); }

 protected:
  std::optional<std::int64_t> build() override { return std::nullopt; }

 private:
  std::int64_t composableId_;
};

extern const state::NotifierFamily<LocalBuildingComposableVersion, std::int64_t> localBuildingComposableVersionProvider;

}  // namespace vorlane
