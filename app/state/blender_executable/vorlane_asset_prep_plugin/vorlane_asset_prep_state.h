#pragma once

// The install state of the Vorlane Asset Preparation add-on, and the progress of an install started from its dialog.

#include "app/state/blender_executable/helpers.h"
#include "app/state/blender_executable/plugin_install_controller.h"

namespace vorlane {

enum class AssetPrepPluginInstallState { idle, installing, error };

struct AssetPrepPluginTraits;
using VorlaneAssetPrepState = PluginInstallState<AssetPrepPluginTraits>;

std::string toString(AssetPrepPluginInstallState value);

}  // namespace vorlane
