/*
 * Models the stream's state as a union of four plain value types, of which only Error carries
 * data. The static makers of SSEState build the alternatives, and each alternative compares by
 * value, so a repeated state equals the one before it.
 */
#pragma once

// Where an event stream stands: not started, opening, confirmed by the gateway, or failed (for
// good once no further attempt will be made).

#include <string>
#include <tuple>

#include "app/utils/field_union.h"

namespace vorlane {

namespace sse_state {
struct Uninitialized {
  static constexpr const char* kName = "uninitialized";
  bool operator==(const Uninitialized&) const = default;
};
struct Connecting {
  static constexpr const char* kName = "connecting";
  bool operator==(const Connecting&) const = default;
};
struct Connected {
  static constexpr const char* kName = "connected";
  bool operator==(const Connected&) const = default;
};
struct Error {
  static constexpr const char* kName = "error";
  std::string message;
  bool maxAttemptsReached = false;
  auto fields() const {
    return std::tuple{unionField("message", message), unionField("maxAttemptsReached", maxAttemptsReached)};
  }
  bool operator==(const Error&) const = default;
};
}  // namespace sse_state

class SSEState : public FieldUnion<SSEState, sse_state::Uninitialized, sse_state::Connecting, sse_state::Connected,
                                   sse_state::Error> {
 public:
  static constexpr const char* kName = "SSEState";
  using FieldUnion::FieldUnion;
  // A default-made state is Uninitialized, so a holder needs no separate empty value.
  SSEState() : FieldUnion(sse_state::Uninitialized{}) {}

  static constexpr const char* kErrorMessage = "Failed to connect to Vorlane";

  static SSEState uninitialized() { return sse_state::Uninitialized{}; }
  static SSEState connecting() { return sse_state::Connecting{}; }
  static SSEState connected() { return sse_state::Connected{}; }
  // The message is fixed, so errors made here differ only in the flag: two failures with retries
  // left are equal, while one of them and a final failure are not.
  static SSEState error(bool maxAttemptsReached) { return sse_state::Error{kErrorMessage, maxAttemptsReached}; }
};

}  // namespace vorlane
