/*
 * Supplies the shared install controller with what differs for the Link add-on. A refresh looks
 * for the display name among the add-ons Blender reports and compares the version found with the
 * index; an install runs Blender with a script for the package id, then refreshes on success. Both
 * paths read the same traits, so the name, id and index entry must belong to one add-on.
 */
#pragma once

// The holder of the Vorlane Link add-on's install state, and the handles of its open dialog: the
// install progress and the last failure's text, both reset when the dialog closes.

#include <functional>
#include <optional>
#include <string>

#include "app/state/blender_executable/plugin_install_controller.h"
#include "app/state/blender_executable/vorlane_link_plugin/vorlane_link_state.h"

namespace vorlane {

class VorlaneLinkPluginController;

struct LinkPluginTraits {
  static constexpr char kStateName[] = "VorlaneLinkState";
  static constexpr const char* kDisplayName = kLinkPluginName;
  static constexpr const char* kPackageId = kLinkPluginId;
  using InstallState = LinkPluginInstallState;
  // First of the pair; when it is none, a refresh shows an installed copy as outdated and an
  // install stops before running Blender.
  static std::optional<SemVer> latestOf(const PluginLatestVersions& latest) { return latest.first; }
  static const state::NotifierProvider<PluginInstallStateHolder<LinkPluginInstallState>>& installingProvider();
  static const state::NotifierProvider<PluginErrorTextHolder>& errorTextProvider();
};

class VorlaneLinkPluginController final : public PluginInstallController<LinkPluginTraits> {
 public:
  QCoro::Task<std::optional<SemVer>> refreshLinkPluginInstalled() { return refreshPluginInstalled(); }
  // Gives idle once Blender has printed the install marker, else error.
  QCoro::Task<LinkPluginInstallState> autoInstallLinkPlugin() { return autoInstallPlugin(); }
};

extern const state::NotifierProvider<VorlaneLinkPluginController> vorlaneLinkPluginControllerProvider;
extern const state::NotifierProvider<PluginInstallStateHolder<LinkPluginInstallState>> installingLinkPluginProvider;
extern const state::NotifierProvider<PluginErrorTextHolder> linkPluginErrorMessageProvider;

inline const state::NotifierProvider<PluginInstallStateHolder<LinkPluginInstallState>>&
LinkPluginTraits::installingProvider() {
  return installingLinkPluginProvider;
}
inline const state::NotifierProvider<PluginErrorTextHolder>& LinkPluginTraits::errorTextProvider() {
  return linkPluginErrorMessageProvider;
}

}  // namespace vorlane
