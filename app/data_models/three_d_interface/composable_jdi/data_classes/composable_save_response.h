#pragma once

// The answer to a save request: whether the save was taken on.

#include <optional>
#include <string>
#include <string_view>

#include "app/data_models/common/value_record.h"

namespace vorlane {

struct ComposableSaveResponse {
  bool success = false;
  std::optional<std::string> errorMessage{};

  static constexpr std::string_view kName = "ComposableSaveResponse";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_WRITTEN_RECORD(ComposableSaveResponse)
};

}  // namespace vorlane
