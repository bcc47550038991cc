#pragma once

// An add-on keeps its connection alive.

#include <string>
#include <string_view>
#include <tuple>

#include "app/data_models/common/value_record.h"

namespace vorlane {

struct HeartBeatRequest {
  std::string connectionId{};

  static constexpr std::string_view kName = "HeartBeatRequest";
  static constexpr bool kOmitsAbsent = true;
  static constexpr auto fields() { return std::tuple{record::field("connection_id", &HeartBeatRequest::connectionId)}; }
  VORLANE_VALUE_RECORD(HeartBeatRequest)
};

}  // namespace vorlane
