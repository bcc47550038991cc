#include "app/state/renders/models/render_state.h"

#include <functional>

#include "lib/text/value_hash.h"

namespace vorlane {

std::string RenderFailure::toString() const { return "(" + message + ", " + time.toLocalText() + ")"; }

std::size_t RenderState::hash() const {
  std::size_t h = index();
  if (const auto* s = as<render_state::Synced>()) {
    h = hashCombine(h, s->data.hash());
    h = hashCombine(h, s->loadSource.index());
    if (const auto* c = s->loadSource.as<LoadSourceCache>()) {
      h = hashCombine(h, c->cacheStoredAt ? std::hash<Instant>()(*c->cacheStoredAt) : 0);
    }
    h = hashCombine(h, std::hash<Instant>()(s->loadTime));
  } else if (const auto* n = as<render_state::NotSynced>(); n && n->error) {
    h = hashCombine(h, std::hash<std::string>()(n->error->message));
    h = hashCombine(h, std::hash<Instant>()(n->error->time));
  }
  return h;
}

std::string RenderState::toString() const {
  return match(
      [](const render_state::Synced& s) {
        return "RenderState.synced(data: " + s.data.toString() + ", loadSource: " + s.loadSource.toString() +
               ", loadTime: " + s.loadTime.toLocalText() + ")";
      },
      [](const render_state::NotSynced& s) {
        return "RenderState.notSynced(error: " + (s.error ? s.error->toString() : std::string("null")) + ")";
      });
}

}  // namespace vorlane
