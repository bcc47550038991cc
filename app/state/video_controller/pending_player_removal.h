#pragma once

// The removal of the "scene-detail" player that a display asks for as it goes
// away, run a short wait later. A display that adopts the player meanwhile
// cancels it, and a removal never takes a player other than the one that was
// there when it was asked for. A display that leaves after a newer one started
// (a page still fading out while the next one opens) asks for nothing.

#include <cstdint>
#include <memory>

#include "app/platform/media_player.h"
#include "app/state/container.h"

namespace vorlane {

class PendingPlayerRemoval {
 public:
  struct Ticket {
    std::uint64_t generation = 0;
    std::weak_ptr<MediaPlayer> player;
  };

  // Replaces any earlier request: only the newest one can still run.
  Ticket schedule(const std::shared_ptr<MediaPlayer>& player) { return Ticket{++generation_, player}; }
  void cancel() { ++generation_; }
  // Each display that starts takes the key over; only the newest may ask for a removal.
  std::uint64_t claim() { return ++claims_; }
  bool newest(std::uint64_t claim) const { return claim == claims_; }
  // The request still stands and its player is the one under the key now.
  bool due(const Ticket& ticket, const std::shared_ptr<MediaPlayer>& current) const {
    return ticket.generation == generation_ && current && ticket.player.lock() == current;
  }

 private:
  std::uint64_t generation_ = 0;
  std::uint64_t claims_ = 0;
};

extern const state::Provider<std::shared_ptr<PendingPlayerRemoval>> pendingPlayerRemovalProvider;

}  // namespace vorlane
