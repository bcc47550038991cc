/*
 * Defines the workspace choice, the simulator switch and the flag derived from them and the
 * account; the flag watches its inputs, so a change in either recomputes it.
 */
#include "app/state/workspace/workspace_selector.h"

namespace vorlane {

const state::NotifierProvider<WorkspaceSelector> workspaceSelectorProvider("workspaceSelectorProvider",
                                                                           state::Lifetime::KeepAlive);

const state::NotifierProvider<NonSuperCreatorSimulator> nonSuperCreatorSimulatorProvider(
    "nonSuperCreatorSimulatorProvider", state::Lifetime::KeepAlive);

const state::Provider<bool> superCreatorProvider("superCreatorProvider", [](state::Ref& ref) {
  if (ref.watch(nonSuperCreatorSimulatorProvider)) return false;
  const CreatorFull* data = ref.watch(meProvider).backendDataOrNull();
  // No account data yet counts as not privileged.
  return data != nullptr && data->isSupercreator;
});

}  // namespace vorlane
