#pragma once

// The full record of one workspace with its members.

#include <cstdint>
#include <string>
#include <string_view>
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
  VORLANE_VALUE_RECORD(Workspace)
};

}  // namespace vorlane
