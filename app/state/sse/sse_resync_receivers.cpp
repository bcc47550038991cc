#include "app/state/common/sse_resync.h"

#include "app/state/me/me_controller.h"
#include "app/state/workspace/workspace_selector.h"
#include "app/state/workspace/workspace_state_controller.h"

namespace vorlane {

// Here, beside the stream that tells of its gaps, as the account and the selected workspace it
// registers first are above the holders that register themselves.
const state::Provider<std::shared_ptr<SseResyncRegistry>> sseResyncRegistryProvider(
    "sseResyncRegistryProvider",
    [](state::Ref&) {
      auto registry = std::make_shared<SseResyncRegistry>();
      registry->add("account", [](state::Container& c) {
        if (c.read(meProvider).isAuthenticated()) c.notifier(meProvider).refreshCreator();
      });
      registry->add("selected workspace", [](state::Container& c) {
        const std::optional<WorkspaceBase> selected = c.read(workspaceSelectorProvider);
        if (selected) c.notifier(workspaceStateControllerProvider(selected->id)).refetch();
      });
      return registry;
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
