#include "app/state/takes/models/take_state.h"

#include <functional>

namespace vorlane {

namespace {

std::size_t takeStateMix(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t takeFailureHash(const std::optional<TakeFailure>& f) {
  if (!f) return 0;
  return takeStateMix(std::hash<std::string>()(f->message), std::hash<Instant>()(f->time));
}

}  // namespace

std::string TakeFailure::toString() const { return "(" + message + ", " + time.toLocalText() + ")"; }

std::size_t TakeState::hash() const {
  std::size_t h = index();
  if (const auto* s = as<take_state::Synced>()) {
    h = takeStateMix(h, s->data.hash());
    h = takeStateMix(h, takeFailureHash(s->error));
    h = takeStateMix(h, s->loadSource.index());
    if (const auto* c = s->loadSource.as<LoadSourceCache>()) {
      h = takeStateMix(h, c->cacheStoredAt ? std::hash<Instant>()(*c->cacheStoredAt) : 0);
    }
    h = takeStateMix(h, std::hash<Instant>()(s->loadTime));
  } else if (const auto* n = as<take_state::NotSynced>()) {
    h = takeStateMix(h, takeFailureHash(n->error));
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
