#pragma once

// The answer to a heartbeat of a known connection.

#include <string>
#include <string_view>

#include "app/data_models/common/value_record.h"

namespace vorlane {

struct HeartBeatResponse {
  std::string message = ":heartbeat:";

  static constexpr std::string_view kName = "HeartBeatResponse";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_WRITTEN_RECORD(HeartBeatResponse)
};

}  // namespace vorlane
