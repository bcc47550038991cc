#pragma once

// One workspace as its holder shows it: not synced yet (or after a failed fetch), or synced.

#include <optional>
#include <string>
#include <utility>

#include "app/data_models/creators/workspace.h"
#include "app/utils/instant.h"
#include "app/utils/tagged_union.h"

namespace vorlane {

// A failure's user text and the local time it happened.
struct WorkspaceFailure {
  std::string message;
  Instant time;
  bool operator==(const WorkspaceFailure&) const = default;
};

namespace workspace_state {
struct NotSynced {
  std::optional<WorkspaceFailure> error;
  bool operator==(const NotSynced&) const = default;
};
struct Synced {
  Workspace data;
  bool operator==(const Synced&) const = default;
};
}  // namespace workspace_state

class WorkspaceState : public TaggedUnion<workspace_state::NotSynced, workspace_state::Synced> {
 public:
  using TaggedUnion::TaggedUnion;
  WorkspaceState() : TaggedUnion(workspace_state::NotSynced{}) {}

  static WorkspaceState notSynced(std::optional<WorkspaceFailure> error = std::nullopt) {
    return workspace_state::NotSynced{std::move(error)};
  }
  static WorkspaceState synced(Workspace data) { return workspace_state::Synced{std::move(data)}; }

  const Workspace* dataOrNull() const {
    const auto* s = as<workspace_state::Synced>();
    return s ? &s->data : nullptr;
  }
  std::string toString() const;
};

}  // namespace vorlane
