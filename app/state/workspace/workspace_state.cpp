/*
 * Writes a workspace state as text, with one branch for each alternative of the union; a synced
 * state delegates to the text of its workspace.
 */
#include "app/state/workspace/workspace_state.h"

#include "app/utils/text_form.h"

namespace vorlane {

std::string WorkspaceState::toString() const {
  return match(
      [](const workspace_state::NotSynced& s) {
        // Without a failure the field reads null.
        const std::string error =
            s.error ? "(" + s.error->message + ", " + s.error->time.toText() + ")" : std::string("null");
        return text::TextForm("WorkspaceState.notSynced").field("error", error).str();
      },
      [](const workspace_state::Synced& s) { return text::TextForm("WorkspaceState.synced").field("data", s.data.toString()).str(); });
}

}  // namespace vorlane
