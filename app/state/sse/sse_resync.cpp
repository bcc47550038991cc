/*
 * Keeps a numbered list of refetch callbacks and runs them when a stream reconnects under the same
 * sign-in, to make up for events missed in the gap. The provider creates the registry with two
 * receivers, the account and the selected workspace; others join through add() and leave through
 * remove() with the id they were given.
 */
#include "app/state/sse/sse_resync.h"

#include "app/state/me/me_controller.h"
#include "app/state/workspace/workspace_selector.h"
#include "app/state/workspace/workspace_state_controller.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace sse_resync {
namespace {
Logger& log() { return Logger::get("sse_resync"); }
}  // namespace
}  // namespace sse_resync

int SseResyncRegistry::add(std::string name, Refetch refetch) {
  receivers_[next_] = {std::move(name), std::move(refetch)};
  return next_++;
}

void SseResyncRegistry::remove(int id) { receivers_.erase(id); }

bool SseResyncRegistry::connected(const IdentityUserPtr& signIn, state::Container& container) {
  if (!signIn) return false;
  // Compares ownership of the user object, not account data: another object for the same account
  // counts as a new sign-in. That one is only remembered, and the next connection with it is the
  // first to refetch.
  const bool same = !signIn_.expired() && !signIn_.owner_before(signIn) && !signIn.owner_before(signIn_);
  if (!same) {
    signIn_ = signIn;
    return false;
  }
  sse_resync::log().info("stream back after a gap, refetching " + std::to_string(receivers_.size()) + " receivers");
  // A copy: a receiver may register or leave while it refetches.
  const auto receivers = receivers_;
  for (const auto& [id, entry] : receivers) {
    guardedCall("sse resync " + entry.first, [&] { entry.second(container); });
  }
  return true;
}

const state::Provider<std::shared_ptr<SseResyncRegistry>> sseResyncRegistryProvider(
    "sseResyncRegistryProvider",
    [](state::Ref&) {
      auto registry = std::make_shared<SseResyncRegistry>();
      registry->add("account", [](state::Container& c) {
        if (c.read(meProvider).isAuthenticated()) c.notifier(meProvider).refreshCreator();
      });
      registry->add("selected workspace", [](state::Container& c) {
        // Read at refetch time, so the workspace selected then is the one refreshed.
        const std::optional<WorkspaceBase> selected = c.read(workspaceSelectorProvider);
        if (selected) c.notifier(workspaceStateControllerProvider(selected->id)).refetch();
      });
      return registry;
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
