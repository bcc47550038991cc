#pragma once

// An add-on asks for the takes of the scene it has open. (Not the service's take feed filter.)

#include <string>
#include <string_view>
#include <tuple>

#include "app/data_models/common/value_record.h"

namespace vorlane {

struct TakeFeedRequest {
  std::string composableUid{};
  std::string composableVersionUid{};
  // The blend file open in Blender; its folder holds the scene's own environment files.
  std::string blendFilePath{};

  static constexpr std::string_view kName = "TakeFeedRequest";
  static constexpr bool kOmitsAbsent = true;
  static constexpr auto fields() {
    return std::tuple{record::field("composable_uid", &TakeFeedRequest::composableUid),
                      record::field("composable_version_uid", &TakeFeedRequest::composableVersionUid),
                      record::field("blend_file_path", &TakeFeedRequest::blendFilePath)};
  }
  VORLANE_VALUE_RECORD(TakeFeedRequest)
};

}  // namespace vorlane
