#pragma once

// One push-notification token registered for the account.

#include <string>
#include <string_view>

#include "app/data_models/common/value_record.h"
#include "app/utils/instant.h"

namespace vorlane {

struct FCMToken {
  std::string token;
  Instant createdAt{};
  Instant updatedAt{};

  static constexpr std::string_view kName = "FCMToken";
  VORLANE_VALUE_RECORD(FCMToken)
};

}  // namespace vorlane
