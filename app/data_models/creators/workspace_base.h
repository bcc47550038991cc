#pragma once

// One workspace in short, as the account lists the workspaces it belongs to.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "app/data_models/common/value_record.h"
#include "app/data_models/creators/workspace_status.h"
#include "app/utils/instant.h"

namespace vorlane {

struct WorkspaceBase {
  std::int64_t id = 0;
  std::string uid;
  std::string name;
  WorkspaceStatus status{};
  std::int64_t ownerId = 0;
  Instant createdAt{};
  Instant updatedAt{};
  Instant nestedUpdatedAt{};

  static constexpr std::string_view kName = "WorkspaceBase";
  static constexpr auto fields() {
    using R = WorkspaceBase;
    return std::tuple{record::field("id", &R::id),
                      record::field("uid", &R::uid),
                      record::field("name", &R::name),
                      record::field("status", &R::status),
                      record::field("owner_id", &R::ownerId),
                      record::field("created_at", &R::createdAt),
                      record::field("updated_at", &R::updatedAt),
                      record::field("nested_updated_at", &R::nestedUpdatedAt)};
  }
  VORLANE_VALUE_RECORD(WorkspaceBase)
};

}  // namespace vorlane
