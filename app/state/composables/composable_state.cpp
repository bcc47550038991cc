/*
 * Formats a failure as text and overlays a synced composable's values on a copy of its list peek.
 */
#include "app/state/composables/composable_state.h"

namespace vorlane {

std::string ComposableFailure::toString() const { return "(" + message + ", " + time.toLocalText() + ")"; }

ComposablePeek ComposableState::livePeek(const ComposablePeek& peek) const {
  const auto* s = as<composable_state::Synced>();
  if (!s) return peek;
  ComposablePeek out = peek;
  out.name = s->data.name;
  // Only this id falls back to the peek's: with 7 in the peek and none in the data, 7 stays. The
  // fields below overwrite the peek unconditionally.
  if (s->data.currentComposableVersionId) out.currentComposableVersionId = *s->data.currentComposableVersionId;
  out.updatingComposableVersionId = s->data.updatingComposableVersionId;
  out.reprocessingComposableVersionId = s->data.reprocessingComposableVersionId;
  out.takeCount = s->data.takeCount;
  out.completedTakeCount = s->data.completedTakeCount;
  out.editingEnabled = s->data.editingEnabled;
  return out;
}

}  // namespace vorlane
