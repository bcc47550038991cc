/*
 * Binds the shared add-on install logic to the asset preparation add-on through a traits struct.
 * The base controller takes from it the name to find in the probe's output, the package id to
 * install and the index entry to compare with. It reports progress and failures through the two
 * provider accessors, which are only declared in the struct and defined at the end, once the
 * providers they return are declared.
 */
#pragma once

// The holder of the Vorlane Asset Preparation add-on's install state, and the handles of its open dialog: the
// install progress and the last failure's text, both reset when the dialog closes.

#include <functional>
#include <optional>
#include <string>

#include "app/state/blender_executable/plugin_install_controller.h"
#include "app/state/blender_executable/vorlane_asset_prep_plugin/vorlane_asset_prep_state.h"

namespace vorlane {

class VorlaneAssetPrepPluginController;

struct AssetPrepPluginTraits {
  static constexpr char kStateName[] = "VorlaneAssetPrepState";
  static constexpr const char* kDisplayName = kAssetPrepPluginName;
  static constexpr const char* kPackageId = kAssetPrepPluginId;
  using InstallState = AssetPrepPluginInstallState;
  // This add-on's version is the second of the pair; taking the first would judge the installed
  // copy by the Link add-on's release.
  static std::optional<SemVer> latestOf(const PluginLatestVersions& latest) { return latest.second; }
  static const state::NotifierProvider<PluginInstallStateHolder<AssetPrepPluginInstallState>>& installingProvider();
  static const state::NotifierProvider<PluginErrorTextHolder>& errorTextProvider();
};

class VorlaneAssetPrepPluginController final : public PluginInstallController<AssetPrepPluginTraits> {
 public:
  // None when no Blender is chosen, the probe fails or the add-on is missing.
  QCoro::Task<std::optional<SemVer>> refreshAssetPrepPluginInstalled() { return refreshPluginInstalled(); }
  QCoro::Task<AssetPrepPluginInstallState> autoInstallAssetPrepPlugin() { return autoInstallPlugin(); }
};

extern const state::NotifierProvider<VorlaneAssetPrepPluginController> vorlaneAssetPrepPluginControllerProvider;
extern const state::NotifierProvider<PluginInstallStateHolder<AssetPrepPluginInstallState>>
    installingAssetPrepPluginProvider;
extern const state::NotifierProvider<PluginErrorTextHolder> assetPrepPluginErrorMessageProvider;

inline const state::NotifierProvider<PluginInstallStateHolder<AssetPrepPluginInstallState>>&
AssetPrepPluginTraits::installingProvider() {
  return installingAssetPrepPluginProvider;
}
inline const state::NotifierProvider<PluginErrorTextHolder>& AssetPrepPluginTraits::errorTextProvider() {
  return assetPrepPluginErrorMessageProvider;
}

}  // namespace vorlane
