/*
 * Turns the sign-in service's JSON replies into error codes, token expiry times and user ids. A
 * failed reply goes through failureOf, which takes the service's own error name where there is one
 * and otherwise judges by the HTTP status. The field readers check the JSON's shape before each
 * access, so a missing or mistyped field gives an empty string or a zero lifetime instead of an
 * exception.
 */
#include "app/platform/identity_replies.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <map>

namespace vorlane::rest_identity {

using Json = nlohmann::ordered_json;

// The code comes from the message's first word, cut at a space or colon: "USER_DISABLED : text"
// gives "user-disabled". A name outside the table is converted by spelling, so "EMAIL_EXISTS"
// becomes "email-exists".
std::string identityErrorCode(const std::string& serviceMessage) {
  static const std::map<std::string, std::string> known = {
      {"INVALID_CUSTOM_TOKEN", "invalid-custom-token"},
      {"CREDENTIAL_MISMATCH", "custom-token-mismatch"},
      {"TOKEN_EXPIRED", "user-token-expired"},
      {"INVALID_REFRESH_TOKEN", "invalid-user-token"},
      {"INVALID_ID_TOKEN", "invalid-user-token"},
      {"USER_DISABLED", "user-disabled"},
      {"USER_NOT_FOUND", "user-not-found"},
      {"OPERATION_NOT_ALLOWED", "operation-not-allowed"},
      {"ADMIN_ONLY_OPERATION", "admin-restricted-operation"},
      {"TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests"},
      {"QUOTA_EXCEEDED", "quota-exceeded"},
  };
  // Must come before the word is cut: "API" alone would pass the upper-case check and come out as
  // "api".
  if (serviceMessage.rfind("API key not valid", 0) == 0) return "invalid-api-key";
  std::string word = serviceMessage.substr(0, serviceMessage.find_first_of(" :"));
  // Only the service's upper-case names become codes: whatever else a reply says stays out of
  // error texts and logs.
  const bool name = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
  if (!name) return "internal-error";
  if (const auto it = known.find(word); it != known.end()) return it->second;
  for (char& c : word) c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

// Compares with the codes identityErrorCode returns, so the spellings in both places must change
// together. Network failures and rate limits are not among them.
bool endsSignIn(const std::string& code) {
  return code == "user-token-expired" || code == "invalid-user-token" || code == "user-disabled" ||
         code == "user-not-found";
}

IdentityError networkFailure() {
  return IdentityError("network-request-failed", "The sign-in service cannot be reached");
}

IdentityError refusal(const std::string& code) {
  return IdentityError(code, "The sign-in service refused the request (" + code + ")");
}

// The service's message outranks the status: a 503 that names an error is a refusal, a 503 without
// one counts as a network failure, and a 400 without one becomes "internal-error". Status 0 is
// taken as no answer at all.
IdentityError failureOf(const ServiceReply& reply) {
  if (reply.status == 0) return networkFailure();
  const Json* message = nullptr;
  if (reply.body.is_object() && reply.body.contains("error") && reply.body["error"].is_object()) {
    const Json& error = reply.body["error"];
    if (error.contains("message") && error["message"].is_string()) message = &error["message"];
  }
  if (message) return refusal(identityErrorCode(message->get<std::string>()));
  if (reply.status >= 500) return networkFailure();
  return refusal("internal-error");
}

// The contains check must precede the [] access, since on a const object a missing key is
// undefined behaviour.
std::string textField(const Json& body, const char* key) {
  if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return {};
  return body[key].get<std::string>();
}

namespace {

// Tokens live an hour; a lifetime past a day is taken as a day, so that an absurd number only makes
// the refresh come sooner and never overflows the expiry.
constexpr std::int64_t kLongestLifetimeSeconds = 24 * 60 * 60;

std::chrono::seconds expiresIn(const Json& body, const char* key) {
  if (!body.is_object() || !body.contains(key)) return std::chrono::seconds(0);
  const Json& v = body[key];
  std::int64_t seconds = 0;
  // Tested first because is_number_integer also holds for unsigned values; capping before the cast
  // keeps a huge number from turning negative.
  if (v.is_number_unsigned()) {
    seconds = static_cast<std::int64_t>(std::min<std::uint64_t>(v.get<std::uint64_t>(), kLongestLifetimeSeconds));
  } else if (v.is_number_integer()) {
    seconds = v.get<std::int64_t>();
  } else if (v.is_string()) {
    bool ok = false;
    // An unparsable string leaves zero here: "3600" gives 3600 and "abc" gives 0, while twenty
    // nines overflow and are raised to a day below.
    seconds = QString::fromStdString(v.get<std::string>()).toLongLong(&ok);
    // Past what 64 bits hold is past a day too.
    if (!ok && !v.get_ref<const std::string&>().empty() &&
        std::all_of(v.get_ref<const std::string&>().begin(), v.get_ref<const std::string&>().end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
      seconds = kLongestLifetimeSeconds;
    }
  }
  // A negative lifetime becomes zero, so tokenExpiry then returns now itself.
  return std::chrono::seconds(std::clamp<std::int64_t>(seconds, 0, kLongestLifetimeSeconds));
}

}  // namespace

Instant tokenExpiry(const Json& body, const char* key, Instant now) { return now + expiresIn(body, key); }

// Reads the first entry only; an empty result means the reply named no user.
std::string lookupUid(const Json& body) {
  if (!body.is_object() || !body.contains("users") || !body["users"].is_array() || body["users"].empty()) return {};
  return textField(body["users"][0], "localId");
}

}  // namespace vorlane::rest_identity
