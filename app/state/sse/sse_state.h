/*
 * The four states of an event stream as one tagged union, with a named factory for each and a text
 * form for output. The first three carry no data, so two values of the same kind are equal; errors
 * are equal only when both message and flag match. A default-constructed state is uninitialized.
 */
#pragma once

// Where an event stream stands: not started, opening, confirmed by the gateway, or failed (for
// good once no further attempt will be made).

#include <string>

#include "app/utils/tagged_union.h"

namespace vorlane {

namespace sse_state {
struct Uninitialized {
  bool operator==(const Uninitialized&) const = default;
};
struct Connecting {
  bool operator==(const Connecting&) const = default;
};
struct Connected {
  bool operator==(const Connected&) const = default;
};
struct Error {
  std::string message;
  // False while another attempt will follow, true once the stream has given up. The two differ
  // under operator==, so the last failure is a distinct state even with the same message.
  bool maxAttemptsReached = false;
  bool operator==(const Error&) const = default;
};
}  // namespace sse_state

class SSEState : public TaggedUnion<sse_state::Uninitialized, sse_state::Connecting, sse_state::Connected, sse_state::Error> {
 public:
  using TaggedUnion::TaggedUnion;
  SSEState() : TaggedUnion(sse_state::Uninitialized{}) {}

  static constexpr const char* kErrorMessage = "Failed to connect to Vorlane";

  static SSEState uninitialized() { return sse_state::Uninitialized{}; }
  static SSEState connecting() { return sse_state::Connecting{}; }
  static SSEState connected() { return sse_state::Connected{}; }
  // The message is the same fixed text for each failure made here; only the flag varies.
  static SSEState error(bool maxAttemptsReached) { return sse_state::Error{kErrorMessage, maxAttemptsReached}; }

  // "SSEState.connected()", "SSEState.error(message: ..., maxAttemptsReached: true)"
  std::string toString() const {
    return match([](const sse_state::Uninitialized&) { return std::string("SSEState.uninitialized()"); },
                 [](const sse_state::Connecting&) { return std::string("SSEState.connecting()"); },
                 [](const sse_state::Connected&) { return std::string("SSEState.connected()"); },
                 [](const sse_state::Error& e) {
                   return "SSEState.error(message: " + e.message +
                          ", maxAttemptsReached: " + (e.maxAttemptsReached ? "true" : "false") + ")";
                 });
  }
};

}  // namespace vorlane
