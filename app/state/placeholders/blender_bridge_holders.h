#pragma once

// The Blender bridge's long-lived holders: the Blender executable, the two add-ons (placeholders,
// holding no state), the unpacker of the shipped compositing blend file and the local add-on endpoint;
// the root flow view starts and keeps them for the whole run.

#include "app/state/asset_unpacker/asset_unpacker_controller.h"
#include "app/state/http_connection/plugin_controller.h"
#include "app/state/placeholders/placeholder_holder.h"

namespace vorlane {

VORLANE_PLACEHOLDER_HOLDER(blenderExecutableControllerProvider);
VORLANE_PLACEHOLDER_HOLDER(vorlaneLinkPluginControllerProvider);
VORLANE_PLACEHOLDER_HOLDER(vorlaneAssetPrepPluginControllerProvider);

}  // namespace vorlane
