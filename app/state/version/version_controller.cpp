/*
 * Derives a support verdict from the package's build number and the remote config's minimum, then
 * compares a supported build with the number stored by an earlier run. build() gives the verdict
 * at once and launches firstRunStep() for the stored number and the GraphQL cache, so the verdict
 * doesn't wait for the clearing.
 */
#include "app/state/version/version_controller.h"

#include <stdexcept>

#include "app/platform/preferences_store.h"
#include "app/state/await_async.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/remote_config/remote_config_controller.h"
#include "app/state/storage/storage_repository_provider.h"
#include "app/state/version/build_number.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace version_controller {
namespace {

Logger& log() { return Logger::get("version_controller"); }

}  // namespace
}  // namespace version_controller

std::string VersionControllerState::toString() const {
  switch (kind) {
    case Kind::unSupportedVersion:
      return "VersionControllerState.unSupportedVersion()";
    case Kind::supportedVersion:
      return "VersionControllerState.supportedVersion()";
    default:
      return "VersionControllerState.uninitialized()";
  }
}

// Stays uninitialized until the config has come from the network, so a minimum from any other
// source never rejects a build. The config is watched, not just read, so the verdict follows its
// changes.
VersionControllerState VersionController::build() {
  const RemoteConfigState& config = ref().watch(remoteConfigStateProvider);
  if (!config.loadedFromNetwork()) return {};
  try {
    version_controller::log().finer("Initializing version settings");
    const PackageInfo info = ref().read(packagenInfoStateProvider);
    version_controller::log().info(info.appName + " version=" + info.buildNumber + " version_str=" + info.version);
    const std::int64_t build = parseBuildNumber(info.buildNumber);
    const std::int64_t minimum = ref().notifier(remoteConfigStateProvider).getInt("mac_minimum_app_version");
    version_controller::log().info("minimumAppVersion=" + std::to_string(minimum));
    // The minimum itself is supported: with a minimum of 140, build 139 is rejected and 140
    // passes. A rejected build returns before the first-run step, leaving the stored number and
    // the cache as they are.
    if (build < minimum) return {VersionControllerState::Kind::unSupportedVersion};
    launch(firstRunStep(build), "version first-run step");
    return {VersionControllerState::Kind::supportedVersion};
  } catch (...) {
    // A failed check, such as a package build number that is no integer, is reported and leaves
    // the state uninitialized rather than unsupported.
    reportUncaught(std::current_exception(), "version check");
    return {};
  }
}

// Any difference counts, in either direction: with 140 stored, builds 141 and 139 both store their
// number and clear the cache, while 140 returns early. No stored number is treated as a difference
// too.
QCoro::Task<> VersionController::firstRunStep(std::int64_t build) {
  auto prefs = ref().read(preferencesProvider);
  state::Container& container = ref().container();
  const std::optional<std::int64_t> stored = prefs->getInt(kStoredBuildKey);
  if (!stored) {
    version_controller::log().info("fresh app install, saving version");
  } else if (*stored < build) {
    version_controller::log().info("app updated from " + std::to_string(*stored) + " to " + std::to_string(build));
  } else if (*stored > build) {
    // An older build cannot read what a newer one cached.
    version_controller::log().info("app downgraded from " + std::to_string(*stored) + " to " + std::to_string(build));
  } else {
    version_controller::log().info("no app version update");
    co_return;
  }
  // Stored before the clearing starts, so a repeat of this step that reads the number back
  // meanwhile finds it equal and returns.
  prefs->setInt(kStoredBuildKey, build);
  co_await clearGraphqlCache(container);
}

// Hands out a copy of the package info; the pointer from packageInfoProvider must not be null
// here.
const state::Provider<PackageInfo> packagenInfoStateProvider(
    "packagenInfoStateProvider", [](state::Ref& ref) { return *ref.watch(packageInfoProvider); },
    state::Lifetime::KeepAlive);

const state::NotifierProvider<VersionController> versionControllerStateProvider("versionControllerStateProvider");

}  // namespace vorlane
