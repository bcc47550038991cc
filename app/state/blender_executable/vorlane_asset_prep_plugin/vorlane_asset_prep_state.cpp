/*
 * Turns the asset preparation add-on's install progress into text, enum name included.
 */
#include "app/state/blender_executable/vorlane_asset_prep_plugin/vorlane_asset_prep_state.h"

namespace vorlane {

std::string toString(AssetPrepPluginInstallState value) {
  switch (value) {
    case AssetPrepPluginInstallState::idle:
      return "AssetPrepPluginInstallState.idle";
    case AssetPrepPluginInstallState::installing:
      return "AssetPrepPluginInstallState.installing";
    case AssetPrepPluginInstallState::error:
      return "AssetPrepPluginInstallState.error";
  }
  // Only a value outside the enum gets here; the switch returns for the named ones.
  return "AssetPrepPluginInstallState.idle";
}

}  // namespace vorlane
