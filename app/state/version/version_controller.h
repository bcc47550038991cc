#pragma once

// Checks the running build against the service's minimum, and on the first run of a new build
// empties the GraphQL cache.

#include <cstdint>
#include <string>

#include <QCoro/QCoroTask>

#include "app/platform/package_info.h"
#include "app/state/container.h"
#include "app/state/platform/host_component_providers.h"

namespace vorlane {

struct VersionControllerState {
  enum class Kind { uninitialized, unSupportedVersion, supportedVersion };
  Kind kind = Kind::uninitialized;
  bool operator==(const VersionControllerState&) const = default;
  std::string toString() const;
};

extern const state::Provider<PackageInfo> packagenInfoStateProvider;

class VersionController final : public state::StateHolder<VersionControllerState> {
 public:
  static constexpr char kStoredBuildKey[] = "appVersion_2";

 protected:
  VersionControllerState build() override;

 private:
  QCoro::Task<> firstRunStep(std::int64_t build);
};

extern const state::NotifierProvider<VersionController> versionControllerStateProvider;

}  // namespace vorlane
