#pragma once

// An add-on keeps its connection alive.

#include <string>
#include <string_view>

#include "app/data_models/common/value_record.h"

namespace vorlane {

struct HeartBeatRequest {
  std::string connectionId{};

  static constexpr std::string_view kName = "HeartBeatRequest";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_VALUE_RECORD(HeartBeatRequest)
};

}  // namespace vorlane
