/*
 * Defines the Link add-on's three providers: install state, dialog progress and last error text.
 */
#include "app/state/blender_executable/vorlane_link_plugin/vorlane_link_controller.h"

namespace vorlane {

// Kept alive because a rebuilt holder would start again from uninitialized and need a new probe.
const state::NotifierProvider<VorlaneLinkPluginController> vorlaneLinkPluginControllerProvider(
    "vorlaneLinkPluginControllerProvider", state::Lifetime::KeepAlive);

const state::NotifierProvider<PluginInstallStateHolder<LinkPluginInstallState>> installingLinkPluginProvider(
    "installingLinkPluginProvider");

const state::NotifierProvider<PluginErrorTextHolder> linkPluginErrorMessageProvider("linkPluginErrorMessageProvider");

}  // namespace vorlane
