#pragma once

// The takes of a scene whose files are on disk; a failed request has none and an error text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_models/common/value_record.h"
#include "app/data_models/three_d_interface/blender_helpers_jdi/data_classes/jdi_take.h"

namespace vorlane {

struct TakeFeedResponse {
  std::vector<JdiTake> takes{};
  bool downloading = false;
  std::optional<std::string> errorMessage{};

  static constexpr std::string_view kName = "TakeFeedResponse";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_WRITTEN_RECORD(TakeFeedResponse)
};

}  // namespace vorlane
