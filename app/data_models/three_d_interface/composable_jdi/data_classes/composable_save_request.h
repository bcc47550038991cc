#pragma once

// An add-on asks for its saved scene to become a new version.

#include <string>
#include <string_view>

#include "app/data_models/common/value_record.h"

namespace vorlane {

struct ComposableSaveRequest {
  std::string composableUid{};
  std::string blendFilePath{};

  static constexpr std::string_view kName = "ComposableSaveRequest";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_VALUE_RECORD(ComposableSaveRequest)
};

}  // namespace vorlane
