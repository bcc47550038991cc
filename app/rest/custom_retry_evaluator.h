#pragma once

// Which failed REST calls are sent again, and after how long.

#include <chrono>
#include <optional>

#include "app/rest/api_exception.h"

namespace vorlane {

// Reads may be sent again after any failure; a command (a call that creates or changes records)
// only when the service cannot have acted on it.
enum class RequestKind { Read, Command };

// One failed attempt: a reply with a status outside 200-299, or no reply at all.
struct AttemptFailure {
  std::optional<int> status;            // a reply's status
  std::optional<TransportError> error;  // set when there was no usable reply
};

class CustomRetryEvaluator {
 public:
  static constexpr int kMaxRetries = 3;

  static bool isRetryable(int status);
  // Whether the attempt numbered `attempt` (1 for the first retry) is made after `failure`.
  static bool evaluate(const AttemptFailure& failure, RequestKind kind, int attempt);
  // The wait before retry `attempt`: 500 ms, 2 s, 4 s.
  static std::chrono::milliseconds delayBefore(int attempt);
};

}  // namespace vorlane
