#include "app/state/composables/composable_state.h"

#include <functional>

#include "lib/text/value_hash.h"

namespace vorlane {

std::string ComposableFailure::toString() const { return "(" + message + ", " + time.toLocalText() + ")"; }

ComposablePeek ComposableState::livePeek(const ComposablePeek& peek) const {
  const auto* s = as<composable_state::Synced>();
  if (!s) return peek;
  ComposablePeek out = peek;
  out.name = s->data.name;
  if (s->data.currentComposableVersionId) out.currentComposableVersionId = *s->data.currentComposableVersionId;
  out.updatingComposableVersionId = s->data.updatingComposableVersionId;
  out.reprocessingComposableVersionId = s->data.reprocessingComposableVersionId;
  out.takeCount = s->data.takeCount;
  out.completedTakeCount = s->data.completedTakeCount;
  out.editingEnabled = s->data.editingEnabled;
  return out;
}

std::size_t ComposableState::hash() const {
  std::size_t h = index();
  if (const auto* s = as<composable_state::Synced>()) {
    h = hashCombine(h, s->data.hash());
    h = hashCombine(h, s->loadSource.index());
    if (const auto* c = s->loadSource.as<LoadSourceCache>()) {
      h = hashCombine(h, c->cacheStoredAt ? std::hash<Instant>()(*c->cacheStoredAt) : 0);
    }
    h = hashCombine(h, std::hash<Instant>()(s->loadTime));
  } else if (const auto* n = as<composable_state::NotSynced>(); n && n->error) {
    h = hashCombine(h, std::hash<std::string>()(n->error->message));
    h = hashCombine(h, std::hash<Instant>()(n->error->time));
    h = hashCombine(h, n->error->notFound);
  }
  return h;
}

std::string ComposableState::toString() const {
  return map(
      [](const composable_state::Synced& s) {
        return "ComposableState.synced(data: " + s.data.toString() + ", loadSource: " + s.loadSource.toString() +
               ", loadTime: " + s.loadTime.toLocalText() + ")";
      },
      [](const composable_state::NotSynced& s) {
        return "ComposableState.notSynced(error: " + (s.error ? s.error->toString() : std::string("null")) + ")";
      });
}

}  // namespace vorlane
