/*
 * Pairs a creator's short profile with a follow flag and optional role data, which holds a list of
 * permissions.
 */
#pragma once

// A workspace member as the full workspace record lists it, with its roles.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_models/common/value_record.h"
#include "app/data_models/creators/workspace_role_permission.h"
#include "app/utils/instant.h"

namespace vorlane {

struct WorkspaceRoleData {
  std::vector<WorkspaceRolePermission> rolePermissions{};

  static constexpr std::string_view kName = "WorkspaceRoleData";
  VORLANE_VALUE_RECORD(WorkspaceRoleData)
};

struct CreatorPeek {
  std::int64_t id = 0;
  std::string uid;
  std::optional<Instant> profilePictureDownloadExpire{};
  std::optional<std::string> profilePictureDownloadUrl{};
  std::string username;
  std::optional<std::string> name{};
  bool following = false;
  // An empty optional means no role data at all, which differs from role data whose
  // rolePermissions list is empty. Code that treats both as no permission has to test for both.
  std::optional<WorkspaceRoleData> workspaceRoleData{};

  static constexpr std::string_view kName = "CreatorPeek";
  VORLANE_VALUE_RECORD(CreatorPeek)
};

}  // namespace vorlane
