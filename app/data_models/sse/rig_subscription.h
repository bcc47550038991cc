#pragma once

// One subscription of an event stream: the kind of event and the filters any of which an event
// must match. The gateway echoes the list back. Filters may carry tokens ("authorization",
// "login_token"): the text form masks them.

#include <string>
#include <string_view>
#include <vector>

#include "app/data_models/common/value_record.h"

namespace vorlane {

struct RigSubscription {
  std::string eventType;
  std::vector<Json> oneOf;

  static constexpr std::string_view kName = "RigSubscription";
  VORLANE_VALUE_RECORD(RigSubscription)

  // The members of a filter that hold a secret.
  static bool isSecretKey(std::string_view key) { return key == "authorization" || key == "login_token"; }
};

}  // namespace vorlane
