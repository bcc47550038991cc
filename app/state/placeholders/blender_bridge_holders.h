#pragma once

// The Blender bridge's long-lived holders: the unpacker of the shipped compositing blend file, the
// local add-on endpoint, the Blender executable and the two add-ons; the root flow view starts and
// keeps them for the whole run.

#include "app/state/asset_unpacker/asset_unpacker_controller.h"
#include "app/state/blender_executable/blender_executable_controller.h"
#include "app/state/blender_executable/vorlane_asset_prep_plugin/vorlane_asset_prep_controller.h"
#include "app/state/blender_executable/vorlane_link_plugin/vorlane_link_controller.h"
#include "app/state/http_connection/plugin_controller.h"
