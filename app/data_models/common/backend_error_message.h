#pragma once

// The backend's error record ({"message", "code"}), carried as the body of a failed REST reply or
// as the JSON text of a GraphQL error's message, and the user texts chosen from it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/utils/json.h"

namespace vorlane {

struct BackendErrorMessage {
  std::string message;
  std::int64_t code = 1;

  // "message" must be text; "code" is any number cut toward zero, 1 when missing or null. Anything
  // else raises JsonReadError.
  static BackendErrorMessage fromJson(const Json& json);
  // Absent unless `json` is a JSON object fromJson accepts; never raises.
  static std::optional<BackendErrorMessage> tryFromJson(const Json& json);
  static std::optional<BackendErrorMessage> fromJsonText(std::string_view json);

  Json toJson() const;
  // "BackendErrorMessage(message: <message>, code: <code>)"
  std::string toString() const;
  std::size_t hash() const;
  bool operator==(const BackendErrorMessage&) const = default;
};

namespace error_texts {
inline constexpr char kUnknownError[] = "An unknown error occured.";
inline constexpr char kInternalServerError[] = "An internal server error occured.";
inline constexpr char kServerError[] = "A server error occured.";
inline constexpr char kFailedToConnect[] = "Failed to connect to Vorlane.";
// A transfer that reached no service: REST calls and file downloads say it the same way.
inline constexpr char kNoConnection[] = "No internet connection. Please check your network.";
}  // namespace error_texts

// The fixed text of a few codes, else "<message> (<code>)".
std::string getBackendErrorMessage(const BackendErrorMessage& error);

// The user text of a failed REST call from its reply body: a JSON object, a text holding one, any
// other JSON value or nothing. A record whose message is a record's JSON in turn gives that one's
// text; any other message is shown as it is. Never raises.
std::string getErrorMessage2(const std::optional<Json>& data,
                             std::string_view unknownError = error_texts::kUnknownError);

// The user text of a failed GraphQL response from the messages of its GraphQL errors (absent: the
// response had no error list, as after a link failure), its record read as getErrorMessage2 reads
// one. Never raises.
std::string getErrorMessage(const std::optional<std::vector<std::string>>& graphqlErrors,
                            std::string_view unknownError = error_texts::kUnknownError);
// The record of the first GraphQL error whose message is one, wherever it stands in the list.
std::optional<BackendErrorMessage> getBackendError(const std::optional<std::vector<std::string>>& graphqlErrors);

// The messages of a response's GraphQL errors, whether it lists them as texts or as error
// records with a `message`.
template <typename Errors>
std::optional<std::vector<std::string>> graphqlErrorMessages(const std::optional<Errors>& errors) {
  if (!errors) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& e : *errors) {
    if constexpr (std::is_convertible_v<decltype(e), std::string>) {
      out.push_back(e);
    } else {
      out.push_back(e.message);
    }
  }
  return out;
}

// The same for any response that lists its GraphQL errors as `graphqlErrors`.
template <typename Response>
requires requires(const Response& r) { r.graphqlErrors; }
std::string getErrorMessage(const Response& response, std::string_view unknownError = error_texts::kUnknownError) {
  return getErrorMessage(graphqlErrorMessages(response.graphqlErrors), unknownError);
}
template <typename Response>
requires requires(const Response& r) { r.graphqlErrors; }
std::optional<BackendErrorMessage> getBackendError(const Response& response) {
  return getBackendError(graphqlErrorMessages(response.graphqlErrors));
}

}  // namespace vorlane

template <>
struct std::hash<vorlane::BackendErrorMessage> {
  std::size_t operator()(const vorlane::BackendErrorMessage& v) const noexcept { return v.hash(); }
};
