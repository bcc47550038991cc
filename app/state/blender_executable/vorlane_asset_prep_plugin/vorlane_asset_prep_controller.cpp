/*
 * Defines the three providers behind the asset preparation add-on: its install state, its dialog's
 * progress and its last error text.
 */
#include "app/state/blender_executable/vorlane_asset_prep_plugin/vorlane_asset_prep_controller.h"

namespace vorlane {

// KeepAlive, so the probe's outcome outlasts the dialog.
const state::NotifierProvider<VorlaneAssetPrepPluginController> vorlaneAssetPrepPluginControllerProvider(
    "vorlaneAssetPrepPluginControllerProvider", state::Lifetime::KeepAlive);

const state::NotifierProvider<PluginInstallStateHolder<AssetPrepPluginInstallState>> installingAssetPrepPluginProvider(
    "installingAssetPrepPluginProvider");

const state::NotifierProvider<PluginErrorTextHolder> assetPrepPluginErrorMessageProvider(
    "assetPrepPluginErrorMessageProvider");

}  // namespace vorlane
