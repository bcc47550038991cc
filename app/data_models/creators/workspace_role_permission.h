/*
 * Holds a workspace role as one of three empty marker structs, so a role carries no fields of its
 * own. The factories rely on the inherited constructors to turn a marker into a
 * WorkspaceRolePermission, and when() dispatches on the marker held.
 */
#pragma once

// A member's role in a workspace, carried as one JSON text.

#include <string_view>
#include <utility>

#include "app/data_models/common/record_union.h"

namespace vorlane {

struct WorkspaceRolePermissionAdminRole {
  static constexpr std::string_view kName = "adminRole", kText = "AdminWorkspaceRolePermission";
};
struct WorkspaceRolePermissionOwnerRole {
  static constexpr std::string_view kName = "ownerRole", kText = "OwnerWorkspaceRolePermission";
};
struct WorkspaceRolePermissionUnknown {
  static constexpr std::string_view kName = "unknown", kText = "UnknownWorkspaceRolePermission";
};

class WorkspaceRolePermission
    : public record::TextUnion<WorkspaceRolePermission, WorkspaceRolePermissionAdminRole,
                               WorkspaceRolePermissionOwnerRole, WorkspaceRolePermissionUnknown> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "WorkspaceRolePermission";

  static WorkspaceRolePermission adminRole() { return WorkspaceRolePermissionAdminRole{}; }
  static WorkspaceRolePermission ownerRole() { return WorkspaceRolePermissionOwnerRole{}; }
  static WorkspaceRolePermission unknown() { return WorkspaceRolePermissionUnknown{}; }

  // One handler per role.
  template <class... Fs>
  decltype(auto) when(Fs&&... handlers) const {
    // decltype(auto) keeps the exact return type of map(), references included, and the handlers
    // are forwarded so that move-only ones can pass through this layer.
    return map(std::forward<Fs>(handlers)...);
  }
};

}  // namespace vorlane
