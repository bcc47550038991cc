#include "app/rest/custom_retry_evaluator.h"

#include <algorithm>
#include <array>

namespace vorlane {

namespace {

constexpr std::array kRetryableStatuses = {408, 429, 440, 460, 499, 502, 503, 504, 520,
                                           521, 522, 523, 524, 525, 527, 598, 599};

}  // namespace

bool CustomRetryEvaluator::isRetryable(int status) {
  return std::find(kRetryableStatuses.begin(), kRetryableStatuses.end(), status) != kRetryableStatuses.end();
}

bool CustomRetryEvaluator::evaluate(const AttemptFailure& failure, RequestKind kind, int attempt) {
  if (attempt > kMaxRetries) return false;
  if (!failure.error) {
    if (!failure.status) return kind == RequestKind::Read;
    // A command answered 502 or 504 may have been carried out behind the gateway.
    if (kind == RequestKind::Command) return *failure.status == 429 || *failure.status == 503;
    return isRetryable(*failure.status);
  }
  const TransportError& error = *failure.error;
  if (error.kind == TransportError::Kind::Cancel || error.kind == TransportError::Kind::DataFormat) return false;
  if (kind == RequestKind::Read) return true;
  // A command is sent again only when none of it left: after a send or receive time-out, or a
  // connection lost on the way, the service may already have acted.
  if (error.kind == TransportError::Kind::SendTimeout || error.kind == TransportError::Kind::ReceiveTimeout)
    return false;
  return !error.requestSent;
}

std::chrono::milliseconds CustomRetryEvaluator::delayBefore(int attempt) {
  switch (attempt) {
    case 1:
      return std::chrono::milliseconds(500);
    case 2:
      return std::chrono::milliseconds(2000);
    default:
      return std::chrono::milliseconds(4000);
  }
}

}  // namespace vorlane
