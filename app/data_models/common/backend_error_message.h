#pragma once

// The backend's error record, carried as a JSON text in the message of a GraphQL error.

#include <optional>
#include <string>
#include <string_view>

namespace vorlane {

struct BackendErrorMessage {
  std::string message;
  int code = 1;

  // Absent unless `json` is an object with a text "message"; "code" defaults to 1.
  static std::optional<BackendErrorMessage> fromJsonText(std::string_view json);
  bool operator==(const BackendErrorMessage&) const = default;
};

}  // namespace vorlane
