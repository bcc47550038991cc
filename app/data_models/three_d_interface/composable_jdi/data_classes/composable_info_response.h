#pragma once

// The answer to an information request: the result, or an error text; with neither it is {}.

#include <optional>
#include <string>
#include <string_view>

#include "app/data_models/common/value_record.h"
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_info_result.h"

namespace vorlane {

struct ComposableInfoResponse {
  std::optional<ComposableInfoResult> infoResult{};
  std::optional<std::string> errorMessage{};

  static constexpr std::string_view kName = "ComposableInfoResponse";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_WRITTEN_RECORD(ComposableInfoResponse)
};

}  // namespace vorlane
