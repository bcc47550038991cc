/*
 * Holds one shared PendingPlayerRemoval per container, so all displays compare tickets and claims
 * against the same counters.
 */
#include "app/state/video_controller/pending_player_removal.h"

namespace vorlane {

const state::Provider<std::shared_ptr<PendingPlayerRemoval>> pendingPlayerRemovalProvider(
    "pendingPlayerRemovalProvider", [](state::Ref&) { return std::make_shared<PendingPlayerRemoval>(); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
