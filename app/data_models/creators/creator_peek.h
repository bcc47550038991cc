#pragma once

// A workspace member as the full workspace record lists it, with its roles.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/data_models/common/value_record.h"
#include "app/data_models/creators/workspace_role_permission.h"
#include "app/utils/instant.h"

namespace vorlane {

struct WorkspaceRoleData {
  std::vector<WorkspaceRolePermission> rolePermissions{};

  static constexpr std::string_view kName = "WorkspaceRoleData";
  static constexpr auto fields() {
    return std::tuple{record::field("role_permissions", &WorkspaceRoleData::rolePermissions)};
  }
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
  std::optional<WorkspaceRoleData> workspaceRoleData{};

  static constexpr std::string_view kName = "CreatorPeek";
  static constexpr auto fields() {
    using R = CreatorPeek;
    return std::tuple{record::field("id", &R::id),
                      record::field("uid", &R::uid),
                      record::field("profile_picture_download_expire", &R::profilePictureDownloadExpire),
                      record::field("profile_picture_download_url", &R::profilePictureDownloadUrl).signedUrl(),
                      record::field("username", &R::username),
                      record::field("name", &R::name),
                      record::field("following", &R::following),
                      record::field("workspace_role_data", &R::workspaceRoleData)};
  }
  VORLANE_VALUE_RECORD(CreatorPeek)
};

}  // namespace vorlane
