#pragma once

// The install state of the Vorlane Link add-on, and the progress of an install started from its dialog.

#include "app/state/blender_executable/helpers.h"
#include "app/state/blender_executable/plugin_install_controller.h"

namespace vorlane {

enum class LinkPluginInstallState { idle, installing, error };

struct LinkPluginTraits;
using VorlaneLinkState = PluginInstallState<LinkPluginTraits>;

std::string toString(LinkPluginInstallState value);

}  // namespace vorlane
