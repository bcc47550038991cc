#pragma once

// The commands a version holder runs against the service: retry or cancel the version's build,
// convert a standard scene into a Blender scene, and ask for its gaussian splat. They run on the
// loop, not through the work queues, and publish through the holder that lends them a host.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "app/data_models/composables/composable_version.h"
#include "app/data_models/composables/splat/splat.h"
#include "app/state/composables/composable_version_state.h"
#include "app/state/container.h"
#include "app/utils/instant.h"
#include "app/utils/json.h"

namespace vorlane {

// What a command needs of the holder it runs on. `mounted` is asked after every suspension;
// `state` and `publish` are called only while it answers true.
struct VersionCommandHost {
  std::int64_t id = 0;
  state::Container* container = nullptr;
  std::function<bool()> mounted;
  std::function<ComposableVersionState()> state;
  std::function<void(ComposableVersionState)> publish;
  // The holder's cache write: with a full-update time, or none.
  std::function<QCoro::Task<>(ComposableVersion, std::optional<Instant>)> writeToCache;
  // Queues a partial update of a composable on its holder, as a live one would be.
  std::function<void(std::int64_t composableId, Json resultDiff)> queueComposableDelta;
  // The synced value a command ends on, given its own: the holder's, which takes in a live update
  // that came meanwhile. Without it the newest record the state shows is kept.
  std::function<cv_state::Synced(cv_state::Synced)> endOfStep;
};

namespace version_commands {

// The host of the version holder of `versionId` in `container`. The composable's update queue is
// given, since the composable holder lives beside this one.
VersionCommandHost versionCommandHostOf(
    state::Container& container, std::int64_t versionId,
    std::function<void(std::int64_t composableId, Json resultDiff)> queueComposableDelta);

inline constexpr char kConvertedVersionName[] = "Blend Original";
inline constexpr char kRetryFailurePrefix[] = "An error occurred during the retry request: ";
inline constexpr char kCancelFailurePrefix[] = "An error occurred during the cancellation request: ";

// The create body of a conversion, keys in the service's order. Raises std::runtime_error
// ("unhandled <type>") for a version that is no standard or Blender scene.
Json convertBody(const ComposableVersion& version);

// Each of the three needs the holder `synced`; elsewhere it raises "unhandled <state>" and
// changes nothing. Failures are recorded on the restored state and raised again.
QCoro::Task<ComposableVersion> retryComposableVersion(VersionCommandHost host, ComposableVersion shown);
QCoro::Task<ComposableVersion> cancelComposableVersion(VersionCommandHost host, ComposableVersion shown);
QCoro::Task<ComposableVersion> convertStandardScene(VersionCommandHost host);

// State unchanged; failures raise "Failed to generate splat: <code>" or "Failed to generate splat."
// (and the same with "regenerate").
QCoro::Task<Splat> generateSplat(VersionCommandHost host, std::string versionUid);
QCoro::Task<Splat> regenerateSplat(VersionCommandHost host, std::string versionUid, bool rerender = false);

}  // namespace version_commands

}  // namespace vorlane
