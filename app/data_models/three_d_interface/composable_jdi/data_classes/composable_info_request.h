#pragma once

// An add-on asks for the version information of its scene.

#include <string>
#include <string_view>

#include "app/data_models/common/value_record.h"

namespace vorlane {

struct ComposableInfoRequest {
  std::string composableUid{};
  std::string composableVersionUid{};

  static constexpr std::string_view kName = "ComposableInfoRequest";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_VALUE_RECORD(ComposableInfoRequest)
};

}  // namespace vorlane
