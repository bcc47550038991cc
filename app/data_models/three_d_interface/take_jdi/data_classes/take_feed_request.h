#pragma once

// An add-on asks for the takes of the scene it has open. (Not the service's take feed filter.)

#include <string>
#include <string_view>

#include "app/data_models/common/value_record.h"

namespace vorlane {

struct TakeFeedRequest {
  std::string composableUid{};
  std::string composableVersionUid{};
  // The blend file open in Blender; its folder holds the scene's own environment files.
  std::string blendFilePath{};

  static constexpr std::string_view kName = "TakeFeedRequest";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_VALUE_RECORD(TakeFeedRequest)
};

}  // namespace vorlane
