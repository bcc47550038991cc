#pragma once

// The full record of one workspace with its members.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/data_models/common/value_record.h"
#include "app/data_models/creators/creator_peek.h"
#include "app/data_models/creators/workspace_status.h"
#include "app/utils/instant.h"

namespace vorlane {

// Keeps its own key order, which differs from WorkspaceBase's (owner before status).
struct Workspace {
  std::int64_t id = 0;
  std::string uid;
  std::string name;
  std::int64_t ownerId = 0;
  WorkspaceStatus status{};
  Instant createdAt{};
  Instant updatedAt{};
  Instant nestedUpdatedAt{};
  std::int64_t sceneCount = 0;
  std::vector<CreatorPeek> members{};

  static constexpr std::string_view kName = "Workspace";
  static constexpr auto fields() {
    using R = Workspace;
    return std::tuple{record::field("id", &R::id),
                      record::field("uid", &R::uid),
                      record::field("name", &R::name),
                      record::field("owner_id", &R::ownerId),
                      record::field("status", &R::status),
                      record::field("created_at", &R::createdAt),
                      record::field("updated_at", &R::updatedAt),
                      record::field("nested_updated_at", &R::nestedUpdatedAt),
                      record::field("scene_count", &R::sceneCount),
                      record::field("members", &R::members)};
  }
  VORLANE_VALUE_RECORD(Workspace)
};

}  // namespace vorlane
