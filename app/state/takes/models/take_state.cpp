#include "app/state/takes/models/take_state.h"

#include <functional>

#include "lib/text/value_hash.h"

namespace vorlane {

namespace take_state_hash {
namespace {

std::size_t failureHash(const std::optional<TakeFailure>& f) {
  if (!f) return 0;
  return hashCombine(std::hash<std::string>()(f->message), std::hash<Instant>()(f->time));
}

}  // namespace
}  // namespace take_state_hash

std::string TakeFailure::toString() const { return "(" + message + ", " + time.toLocalText() + ")"; }

std::size_t TakeState::hash() const {
  std::size_t h = index();
  if (const auto* s = as<take_state::Synced>()) {
    h = hashCombine(h, s->data.hash());
    h = hashCombine(h, take_state_hash::failureHash(s->error));
    h = hashCombine(h, s->loadSource.index());
    if (const auto* c = s->loadSource.as<LoadSourceCache>()) {
      h = hashCombine(h, c->cacheStoredAt ? std::hash<Instant>()(*c->cacheStoredAt) : 0);
    }
    h = hashCombine(h, std::hash<Instant>()(s->loadTime));
  } else if (const auto* n = as<take_state::NotSynced>()) {
    h = hashCombine(h, take_state_hash::failureHash(n->error));
  }
  return h;
}

std::string TakeState::toString() const {
  return match(
      [](const take_state::Synced& s) {
        return "TakeState.synced(data: " + s.data.toString() +
               ", error: " + (s.error ? s.error->toString() : std::string("null")) + ", loadSource: " + s.loadSource.toString() +
               ", loadTime: " + s.loadTime.toLocalText() + ")";
      },
      [](const take_state::NotSynced& s) {
        return "TakeState.notSynced(error: " + (s.error ? s.error->toString() : std::string("null")) + ")";
      });
}

}  // namespace vorlane
