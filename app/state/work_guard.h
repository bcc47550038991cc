#pragma once

// Tells asynchronous work of a holder whether it may still act on it, checked after each
// suspension: not once the holder is discarded or replaced, nor, for work that takes turns, once a
// later turn of the same work has begun (the newest request wins).

#include <cstdint>
#include <memory>

namespace vorlane::state {

class WorkTurns;

class WorkGuard {
 public:
  // Guards only the lifetime of the holder whose alive token is given.
  explicit WorkGuard(std::weak_ptr<void> alive) : alive_(std::move(alive)) {}

  // The holder is gone: nothing of it may be touched.
  bool expired() const { return alive_.expired(); }
  // A later turn has begun; only meaningful while the holder lives.
  bool superseded() const { return turns_ && *turns_ != turn_; }
  bool stale() const { return expired() || superseded(); }

 private:
  friend class WorkTurns;
  std::weak_ptr<void> alive_;
  const std::uint64_t* turns_ = nullptr;  // the holder's counter, read only while it lives
  std::uint64_t turn_ = 0;
};

// The turns of one kind of work of a holder (a member of it).
class WorkTurns {
 public:
  // Begins a turn of the holder `lifetime` guards, superseding every earlier one.
  WorkGuard begin(WorkGuard lifetime) {
    ++latest_;
    return current(std::move(lifetime));
  }
  // Joins the turn under way.
  WorkGuard current(WorkGuard lifetime) const {
    lifetime.turns_ = &latest_;
    lifetime.turn_ = latest_;
    return lifetime;
  }
  // Supersedes the turns under way without beginning one.
  void supersede() { ++latest_; }

 private:
  std::uint64_t latest_ = 0;
};

}  // namespace vorlane::state
