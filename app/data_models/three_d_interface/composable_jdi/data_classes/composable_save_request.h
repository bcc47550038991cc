#pragma once

// An add-on asks for its saved scene to become a new version.

#include <string>
#include <string_view>
#include <tuple>

#include "app/data_models/common/value_record.h"

namespace vorlane {

struct ComposableSaveRequest {
  std::string composableUid{};
  std::string blendFilePath{};

  static constexpr std::string_view kName = "ComposableSaveRequest";
  static constexpr bool kOmitsAbsent = true;
  static constexpr auto fields() {
    return std::tuple{record::field("composable_uid", &ComposableSaveRequest::composableUid),
                      record::field("blend_file_path", &ComposableSaveRequest::blendFilePath)};
  }
  VORLANE_VALUE_RECORD(ComposableSaveRequest)
};

}  // namespace vorlane
