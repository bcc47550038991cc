#include "app/rest/api_exception.h"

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

std::string ApiException::toString() const {
  Logger& log = Logger::get("api_exception");
  log.shout(redactForLog("data: " + (data_ ? data_->dump() : std::string("null"))));
  log.shout(redactForLog("message: " + message_));
  log.shout("statusCode: " + std::to_string(statusCode_));
  log.shout(redactForLog("error: " + (error_ ? error_->message : std::string("null"))));
  return getErrorMessage2(data_, message_);
}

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

}  // namespace vorlane
