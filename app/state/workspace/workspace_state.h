#pragma once

// One workspace as its holder shows it: not synced yet (or after a failed fetch), or synced.

#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "app/data_models/creators/workspace.h"
#include "app/utils/field_union.h"
#include "app/utils/instant.h"

namespace vorlane {

// A failure's user text and the local time it happened.
struct WorkspaceFailure {
  std::string message;
  Instant time;
  bool operator==(const WorkspaceFailure&) const = default;
  // "(message, time)"
  std::string toString() const { return "(" + message + ", " + time.toText() + ")"; }
};

namespace workspace_state {
struct NotSynced {
  static constexpr const char* kName = "notSynced";
  std::optional<WorkspaceFailure> error;
  auto fields() const { return std::tuple{unionField("error", error)}; }
  bool operator==(const NotSynced&) const = default;
};
struct Synced {
  static constexpr const char* kName = "synced";
  Workspace data;
  auto fields() const { return std::tuple{unionField("data", data)}; }
  bool operator==(const Synced&) const = default;
};
}  // namespace workspace_state

class WorkspaceState : public FieldUnion<WorkspaceState, workspace_state::NotSynced, workspace_state::Synced> {
 public:
  static constexpr const char* kName = "WorkspaceState";
  using FieldUnion::FieldUnion;
  WorkspaceState() : FieldUnion(workspace_state::NotSynced{}) {}

  static WorkspaceState notSynced(std::optional<WorkspaceFailure> error = std::nullopt) {
    return workspace_state::NotSynced{std::move(error)};
  }
  static WorkspaceState synced(Workspace data) { return workspace_state::Synced{std::move(data)}; }

  const Workspace* dataOrNull() const {
    const auto* s = as<workspace_state::Synced>();
    return s ? &s->data : nullptr;
  }
};

}  // namespace vorlane
