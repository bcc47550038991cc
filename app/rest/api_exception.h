#pragma once

// The one failure of a REST call.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/data_models/common/backend_error_message.h"
#include "app/utils/json.h"

namespace vorlane {

// What the HTTP client reports when a call got no reply.
struct TransportError {
  enum class Kind {
    ConnectTimeout,
    SendTimeout,
    ReceiveTimeout,
    Connection,  // refused, unreachable, closed, no network
    BadCertificate,
    Cancel,
    DataFormat,  // a 2xx body that could not be decoded
    Other,
  };
  Kind kind = Kind::Other;
  std::string message;
  // Whether any of the request reached the socket: when none did, the service cannot have acted.
  bool requestSent = false;

  bool isTimeout() const {
    return kind == Kind::ConnectTimeout || kind == Kind::SendTimeout || kind == Kind::ReceiveTimeout;
  }
  bool operator==(const TransportError&) const = default;
};

namespace rest_texts {
inline constexpr char kTimeout[] = "Connection timeout. Please check your internet connection.";
inline constexpr const char* kNoConnection = error_texts::kNoConnection;
inline constexpr char kFailedToConvert[] = "Failed to convert response data to type ";
}  // namespace rest_texts

class ApiException : public std::runtime_error {
 public:
  ApiException(std::string message, int statusCode, std::optional<Json> data, std::optional<TransportError> error);

  const std::string& message() const { return message_; }
  // 0 when there was no reply.
  int statusCode() const { return statusCode_; }
  // The reply body: a decoded JSON value, or a JSON string for a text body; absent without a reply.
  const std::optional<Json>& data() const { return data_; }
  // Set only when there was no reply.
  const std::optional<TransportError>& error() const { return error_; }

  // The user text: the backend's text from `data`, else `message`. Logs the four fields at SHOUT
  // first, as the callers show it when something went wrong.
  std::string toString() const;

 private:
  std::string message_;
  int statusCode_;
  std::optional<Json> data_;
  std::optional<TransportError> error_;
};

// The text a holder keeps of a failed call: the transfer's own sentence when no reply came (no
// connection, a time-out), so that offline reads the same everywhere; else what
// getErrorMessage2 makes of the reply's body.
std::string holderErrorText(const ApiException& e);

// The text form of a caught failure, as the screens show it: an `ApiException`'s user text (its
// `toString`), any other exception's message.
std::string errorTextOf(std::exception_ptr error);
// `text` as the holders' failure states keep it: "Exception: " before it, once.
std::string exceptionText(const std::string& text);
// errorTextOf as the holders' failure states keep it.
std::string exceptionTextOf(std::exception_ptr error);
// A failure state's text as a dialog or a toast shows it: without that prefix.
std::string withoutExceptionPrefix(const std::string& text);

}  // namespace vorlane
