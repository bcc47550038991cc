// Reading the sign-in service's answers: the first byte picks the HTTP status, the rest is the
// body. Whatever the bytes, reading never raises; a failure's code is one of the application's
// (lower-case words joined by hyphens), so no other text of a reply reaches error texts or logs;
// a token's lifetime gives an expiry within a day, however large or odd the number.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "app/platform/identity_replies.h"
#include "app/utils/instant.h"
#include "app/utils/outside_json.h"

namespace {

[[noreturn]] void signInFuzzFault(const std::string& what) {
  std::fprintf(stderr, "sign-in reply: %s\n", what.c_str());
  std::abort();
}

bool signInFuzzIsCode(const std::string& code) {
  if (code.empty()) return false;
  for (const char c : code) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr int kStatuses[] = {0, 200, 400, 401, 403, 429, 500, 503};
  namespace ri = vorlane::rest_identity;
  ri::ServiceReply reply;
  reply.status = kStatuses[data[0] % 8];
  reply.body = vorlane::json::parseOrDiscarded(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  try {
    const vorlane::IdentityError failure = ri::failureOf(reply);
    if (!signInFuzzIsCode(failure.code())) signInFuzzFault("code of the reply's own: " + failure.code());
    (void)ri::endsSignIn(failure.code());
    const vorlane::Instant now = vorlane::Instant::fromMillis(1'800'000'000'000);
    for (const char* key : {"expiresIn", "expires_in"}) {
      const vorlane::Instant expiry = ri::tokenExpiry(reply.body, key, now);
      if (expiry < now || expiry > now + std::chrono::hours(24)) signInFuzzFault("a lifetime out of bounds");
    }
    for (const char* key : {"idToken", "refreshToken", "localId", "id_token", "user_id", "refresh_token"}) {
      (void)ri::textField(reply.body, key);
    }
    (void)ri::lookupUid(reply.body);
  } catch (const std::exception& e) {
    signInFuzzFault(std::string("raised: ") + e.what());
  }
  return 0;
}
