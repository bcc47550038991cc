#include "app/data_models/common/backend_error_message.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace vorlane {

std::optional<BackendErrorMessage> BackendErrorMessage::fromJsonText(std::string_view json) {
  const nlohmann::json j = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) return std::nullopt;
  auto message = j.find("message");
  if (message == j.end() || !message->is_string()) return std::nullopt;
  BackendErrorMessage out{message->get<std::string>(), 1};
  auto code = j.find("code");
  if (code != j.end() && !code->is_null()) {
    if (!code->is_number()) return std::nullopt;
    out.code = static_cast<int>(std::trunc(code->get<double>()));
  }
  return out;
}

}  // namespace vorlane
