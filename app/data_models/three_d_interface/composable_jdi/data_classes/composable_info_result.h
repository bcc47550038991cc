#pragma once

// The version information of one scene, in an information answer and in every notice.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/data_models/common/value_record.h"

namespace vorlane {

struct ComposableInfoResult {
  std::string composableName{};
  std::int64_t backendContentVersion = 0;
  std::string updatedAt{};
  bool updating = false;
  std::string updateMessage{};
  std::optional<std::string> errorMessage{};

  static constexpr std::string_view kName = "ComposableInfoResult";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_WRITTEN_RECORD(ComposableInfoResult)
};

}  // namespace vorlane
