/*
 * Carries a failed call's message, status, body and transport error, and turns exceptions into
 * text. errorTextOf picks the text by exception type, and exceptionTextOf adds the prefix that
 * withoutExceptionPrefix takes off.
 */
#include "app/rest/api_exception.h"

#include <string_view>
#include <utility>

#include "app/data_models/common/backend_error_message.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"

namespace vorlane {

ApiException::ApiException(std::string message, int statusCode, std::optional<Json> data,
                           std::optional<TransportError> error)
    : std::runtime_error(message),
      message_(std::move(message)),
      statusCode_(statusCode),
      data_(std::move(data)),
      error_(std::move(error)) {}

// Not a plain getter: each call also writes four log entries.
std::string ApiException::toString() const {
  Logger& log = Logger::get("api_exception");
  // A text body is kept as the bytes came, which need not be UTF-8.
  const std::string data = data_ ? data_->dump(-1, ' ', false, Json::error_handler_t::replace) : "null";
  log.shout(redactForLog("data: " + data));
  log.shout(redactForLog("message: " + message_));
  log.shout("statusCode: " + std::to_string(statusCode_));
  log.shout(redactForLog("error: " + (error_ ? error_->message : std::string("null"))));
  return getErrorMessage2(data_, message_);
}

std::string holderErrorText(const ApiException& e) {
  const std::optional<TransportError>& error = e.error();
  // Lost connections and time-outs show their own message; other failures are worded from the
  // reply's body alone.
  if (error && (error->kind == TransportError::Kind::Connection || error->isTimeout())) return error->message;
  return getErrorMessage2(e.data());
}

// The pointer must not be null. ApiException has to be caught before its base std::exception, or
// its toString would never run.
std::string errorTextOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return e.toString();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

namespace api_exception {
namespace {
constexpr std::string_view kPrefix = "Exception: ";
}  // namespace
}  // namespace api_exception

std::string exceptionText(const std::string& text) {
  // Applying it twice changes nothing: "x" becomes "Exception: x" and then stays.
  return text.starts_with(api_exception::kPrefix) ? text : std::string(api_exception::kPrefix) + text;
}

std::string exceptionTextOf(std::exception_ptr error) { return exceptionText(errorTextOf(std::move(error))); }

std::string withoutExceptionPrefix(const std::string& text) {
  // Only one prefix goes: "Exception: Exception: x" leaves "Exception: x".
  return text.starts_with(api_exception::kPrefix) ? text.substr(api_exception::kPrefix.size()) : text;
}

}  // namespace vorlane
