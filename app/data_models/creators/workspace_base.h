#pragma once

// One workspace in short, as the account lists the workspaces it belongs to.

#include <cstdint>
#include <string>
#include <string_view>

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
  VORLANE_VALUE_RECORD(WorkspaceBase)
};

}  // namespace vorlane
