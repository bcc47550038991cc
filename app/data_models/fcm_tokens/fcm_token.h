#pragma once

// One push-notification token registered for the account.

#include <string>
#include <string_view>
#include <tuple>

#include "app/data_models/common/value_record.h"
#include "app/utils/instant.h"

namespace vorlane {

struct FCMToken {
  std::string token;
  Instant createdAt{};
  Instant updatedAt{};

  static constexpr std::string_view kName = "FCMToken";
  static constexpr auto fields() {
    return std::tuple{record::field("token", &FCMToken::token), record::field("created_at", &FCMToken::createdAt),
                      record::field("updated_at", &FCMToken::updatedAt)};
  }
  VORLANE_VALUE_RECORD(FCMToken)
};

}  // namespace vorlane
