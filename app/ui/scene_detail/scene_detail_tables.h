#pragma once

// What a scene page decides from its holders: the version it shows, its take feed's request id,
// its tabs, the Open control and the status panel's words. Plain functions, so the views only
// draw what these decide.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/data_models/common/platform_type.h"
#include "app/state/blender_executable/blender_executable_state.h"
#include "app/state/composables/composable_state.h"
#include "app/state/composables/composable_version_state.h"
#include "app/state/http_connection/plugin_state.h"
#include "app/state/scene_detail/scene_detail_tab_mode.h"
#include "app/utils/instant.h"

namespace vorlane::scenes {

// updating > reprocessing > current; none until the scene is synced.
std::optional<std::int64_t> latestVersionId(const ComposableState& scene);
// previous, else current; none until the scene is synced.
std::optional<std::int64_t> previousVersionId(const ComposableState& scene);

struct ShownVersion {
  std::int64_t id = 0;
  ComposableVersionState state;
  bool operator==(const ShownVersion&) const = default;
};

// A local build wins; a latest version still loading gives way to a loaded previous one.
std::optional<ShownVersion> chooseShownVersion(std::optional<std::int64_t> latestId,
                                               const ComposableVersionState& latest,
                                               std::optional<std::int64_t> previousId,
                                               const ComposableVersionState& previous,
                                               std::optional<std::int64_t> localBuildId,
                                               const ComposableVersionState& localBuild);

// The shown version's record is a Blender scene.
bool isBlenderScene(const ComposableVersionState& version);
// Takes, Renders, and Scene Files for a Blender scene.
std::vector<SceneDetailTabMode> sceneDetailTabs(const ComposableVersionState& version);

// An add-on entry (connecting or connected) of this scene.
const PluginConnection* connectionOf(const PluginState& plugin, std::int64_t composableId);

enum class OpenControl { invalidBlenderVersion, pluginNotInitialised, opening, opened, open, nothing };

struct OpenInputs {
  const BlenderExecutableState& blender;
  const PluginState& plugin;
  std::int64_t composableId = 0;
  bool opening = false;
  const ComposableVersionState& version;
  // The .blend check; none until it has answered once.
  std::optional<bool> blendExists;
};

// The Open button's control. Only a loaded version whose files are downloaded and unpacked is
// offered: Blender must not open a scene while it is being written.
OpenControl decideOpen(const OpenInputs& in);

// What "Invalid Blender Version" explains: BlenderExecutableState::invalidReason().
QString invalidBlenderVersionText(const BlenderExecutableState& blender);

// The toast title of a version failure; none for the kinds the status panel does not report.
std::optional<QString> cvFailureTitle(const CVFailure& failure);

// "a moment ago", "about an hour ago", "3 days ago", ...; a time ahead of now reads as now.
QString relativeTimeAgo(Instant then, Instant now);
// " from Hub", " from Backend", " from Blender" or "".
QString updatedFromSuffix(const PlatformType& platform);

}  // namespace vorlane::scenes
