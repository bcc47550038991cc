/*
 * Names each value of the Link add-on's install progress as text.
 */
#include "app/state/blender_executable/vorlane_link_plugin/vorlane_link_state.h"

namespace vorlane {

std::string toString(LinkPluginInstallState value) {
  switch (value) {
    case LinkPluginInstallState::idle:
      return "LinkPluginInstallState.idle";
    case LinkPluginInstallState::installing:
      return "LinkPluginInstallState.installing";
    case LinkPluginInstallState::error:
      return "LinkPluginInstallState.error";
  }
  // A number cast to the enum that matches no case reads as idle.
  return "LinkPluginInstallState.idle";
}

}  // namespace vorlane
