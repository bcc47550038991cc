// Reading the body of a failed REST reply, and the messages of a failed GraphQL response, into the
// text the user is shown. The first byte says how the body came (a JSON content type or text);
// the rest is the body. Whatever the bytes, reading never raises, and the text shown is never
// JSON itself: a record whose message is other JSON gives the fallback.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_models/common/backend_error_message.h"
#include "app/rest/api_exception.h"
#include "app/utils/outside_json.h"

namespace {

[[noreturn]] void errorBodyFuzzFault(const std::string& what, const std::string& shown) {
  std::fprintf(stderr, "error body: %s: %s\n", what.c_str(), shown.c_str());
  std::abort();
}

void errorBodyFuzzShown(const std::string& shown) {
  const vorlane::Json parsed = vorlane::json::parseOrDiscarded(shown);
  if (parsed.is_object() || parsed.is_array()) errorBodyFuzzFault("JSON shown", shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool jsonType = (data[0] & 1) != 0;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  // As the client keeps a failed reply's body: decoded JSON, else the text.
  std::optional<vorlane::Json> decoded;
  if (!body.empty()) {
    vorlane::Json parsed = jsonType ? vorlane::json::parseOrDiscarded(body) : vorlane::Json();
    decoded = parsed.is_discarded() || !jsonType ? vorlane::Json(body) : std::move(parsed);
  }
  try {
    errorBodyFuzzShown(vorlane::getErrorMessage2(decoded));
    const vorlane::ApiException failure("Http status error [400]", 400, decoded, std::nullopt);
    errorBodyFuzzShown(failure.toString());
    const std::optional<std::vector<std::string>> messages = std::vector<std::string>{body, body};
    errorBodyFuzzShown(vorlane::getErrorMessage(messages));
    if (const auto record = vorlane::getBackendError(messages)) {
      const auto back = vorlane::BackendErrorMessage::fromJsonText(record->toJson().dump());
      if (!back || !(*back == *record)) errorBodyFuzzFault("record read back otherwise", record->toString());
    }
  } catch (const std::exception& e) {
    errorBodyFuzzFault("raised", e.what());
  }
  return 0;
}
