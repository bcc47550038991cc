/*
 * Decides what a scene page shows from the states passed in, keeping no state of its own. The two
 * id pickers come first; the states of the versions they name go into chooseShownVersion(), and
 * the state it returns decides the tabs. The Open control is settled by a ranked series of checks
 * in which the first match wins. The remaining functions turn states, failures and times into
 * display text.
 */
#include "app/ui/scene_detail/scene_detail_tables.h"

#include <cmath>

#include "app/data_models/composables/composable_type/composable_type.h"

namespace vorlane::scenes {

std::optional<std::int64_t> latestVersionId(const ComposableState& scene) {
  const auto* s = scene.as<composable_state::Synced>();
  if (!s) return std::nullopt;
  if (s->data.updatingComposableVersionId) return s->data.updatingComposableVersionId;
  if (s->data.reprocessingComposableVersionId) return s->data.reprocessingComposableVersionId;
  return s->data.currentComposableVersionId;
}

// Falling back to the current version gives the page something to show during an update: with
// updating 9, current 7 and no previous, latest is 9 and this returns 7.
std::optional<std::int64_t> previousVersionId(const ComposableState& scene) {
  const auto* s = scene.as<composable_state::Synced>();
  if (!s) return std::nullopt;
  if (s->data.previousComposableVersionId) return s->data.previousComposableVersionId;
  return s->data.currentComposableVersionId;
}

std::optional<ShownVersion> chooseShownVersion(std::optional<std::int64_t> latestId,
                                               const ComposableVersionState& latest,
                                               std::optional<std::int64_t> previousId,
                                               const ComposableVersionState& previous,
                                               std::optional<std::int64_t> localBuildId,
                                               const ComposableVersionState& localBuild) {
  // The build's state is not examined, so it is chosen even before its record has loaded.
  if (localBuildId) return ShownVersion{*localBuildId, localBuild};
  // NotSynced covers a failed load as well as a pending one, so a loaded previous version also
  // stands in for a latest that failed. If neither is loaded the result is none, and the caller
  // decides between waiting and an error.
  if (latest.is<cv_state::NotSynced>()) {
    if (previousId && !previous.is<cv_state::NotSynced>()) return ShownVersion{*previousId, previous};
    return std::nullopt;
  }
  if (latestId) return ShownVersion{*latestId, latest};
  return std::nullopt;
}

bool isBlenderScene(const ComposableVersionState& version) {
  const ComposableVersion* data = version.data();
  if (!data) return false;
  const auto* scene = data->composableType.as<SceneComposableType>();
  return scene && scene->sceneType.is<BlenderSceneType>();
}

std::vector<SceneDetailTabMode> sceneDetailTabs(const ComposableVersionState& version) {
  std::vector<SceneDetailTabMode> tabs{SceneDetailTabMode::takes(), SceneDetailTabMode::renders()};
  if (isBlenderScene(version)) tabs.push_back(SceneDetailTabMode::sceneFiles());
  return tabs;
}

// The result points into the plugin state's own list, so it must not be kept beyond that state.
// Null means either no initialised plugin or no entry for this scene.
const PluginConnection* connectionOf(const PluginState& plugin, std::int64_t composableId) {
  const PluginStateInitialised* on = plugin.initialisedOrNull();
  if (!on) return nullptr;
  for (const PluginConnection& c : on->connections) {
    if (c.composableId() == composableId) return &c;
  }
  return nullptr;
}

OpenControl decideOpen(const OpenInputs& in) {
  const auto* found = in.blender.found();
  if (!in.blender.versionValid() || !found || found->executablePath.empty()) return OpenControl::invalidBlenderVersion;
  if (!in.plugin.initialisedOrNull()) return OpenControl::pluginNotInitialised;
  // An existing connection outranks in.opening: once connected, the control reads opened even if
  // the flag is still set.
  if (const PluginConnection* c = connectionOf(in.plugin, in.composableId)) {
    return c->connected() ? OpenControl::opened : OpenControl::opening;
  }
  if (in.opening) return OpenControl::opening;
  const cv_state::Synced* synced = in.version.syncedOrNull();
  // A file check that has not answered yet counts as missing, so Open is not offered on a guess.
  if (synced && synced->downloaded && synced->extracted && in.blendExists.value_or(false)) return OpenControl::open;
  return OpenControl::nothing;
}

QString invalidBlenderVersionText(const BlenderExecutableState& blender) {
  // A valid version with no program path is refused too: the range is all there is to say.
  return QString::fromStdString(blender.invalidReason().value_or(BlenderExecutableState::rangeText()));
}

std::optional<QString> cvFailureTitle(const CVFailure& failure) {
  if (failure.is<cv_failure::BuildingFailure>()) return QStringLiteral("Building Error");
  if (failure.is<cv_failure::RetryFailure>()) return QStringLiteral("Retry Error");
  if (failure.is<cv_failure::CancelFailure>()) return QStringLiteral("Cancel Error");
  if (failure.is<cv_failure::UpdateFailure>()) return QStringLiteral("Update Error");
  if (failure.is<cv_failure::ExtractingFailure>()) return QStringLiteral("Extracting Error");
  return std::nullopt;
}

QString relativeTimeAgo(Instant then, Instant now) {
  // Part seconds are cut off, and a time ahead of now is raised to 0.
  const double seconds = std::max<double>(0.0, static_cast<double>((now.micros() - then.micros()) / 1'000'000));
  // The larger units keep their fractions, and n() rounds only for display: 100 seconds is 1.67
  // minutes and reads "2 minutes ago". The tests below must stay in rising order, since each
  // relies on the shorter spans having returned already.
  const double minutes = seconds / 60, hours = minutes / 60, days = hours / 24, months = days / 30, years = days / 365;
  const auto n = [](double v) { return QString::number(static_cast<long long>(std::llround(v))); };
  if (seconds < 45) return QStringLiteral("a moment ago");
  if (seconds < 90) return QStringLiteral("about a minute ago");
  if (minutes < 45) return n(minutes) + QStringLiteral(" minutes ago");
  if (minutes < 90) return QStringLiteral("about an hour ago");
  if (hours < 24) return n(hours) + QStringLiteral(" hours ago");
  if (hours < 48) return QStringLiteral("a day ago");
  if (days < 30) return n(days) + QStringLiteral(" days ago");
  if (days < 60) return QStringLiteral("about a month ago");
  // A month counts as 30 days and a year as 365, so 364 days gives 12.13 and reads "12 months
  // ago".
  if (days < 365) return n(months) + QStringLiteral(" months ago");
  if (years < 2) return QStringLiteral("about a year ago");
  return n(years) + QStringLiteral(" years ago");
}

// The texts begin with a space so they can be appended directly; other platforms add nothing.
QString updatedFromSuffix(const PlatformType& platform) {
  if (platform.is<PlatformTypeDesktopApp>()) return QStringLiteral(" from Hub");
  if (platform.is<PlatformTypeBackend>()) return QStringLiteral(" from Backend");
  if (platform.is<PlatformTypeBlender>()) return QStringLiteral(" from Blender");
  return {};
}

}  // namespace vorlane::scenes
