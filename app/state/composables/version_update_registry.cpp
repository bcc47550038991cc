/*
 * Keeps callbacks under rising ids and awaits them one by one with the same state.
 */
#include "app/state/composables/version_update_registry.h"

#include <utility>

namespace vorlane {

int VersionUpdateRegistry::add(std::string name, Receiver receiver) {
  // Ids are not reused, so the map's key order is the order of registration.
  receivers_[next_] = {std::move(name), std::move(receiver)};
  return next_++;
}

void VersionUpdateRegistry::remove(int id) { receivers_.erase(id); }

QCoro::Task<> VersionUpdateRegistry::tell(std::int64_t composableId, ComposableVersionState state) {
  // A copy: a receiver may register or leave while it is told.
  const auto receivers = receivers_;
  // A receiver removed during the round is still called.
  for (const auto& [id, entry] : receivers) co_await entry.second(composableId, state);
}

const state::Provider<std::shared_ptr<VersionUpdateRegistry>> versionUpdateRegistryProvider(
    "versionUpdateRegistryProvider", [](state::Ref&) { return std::make_shared<VersionUpdateRegistry>(); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
