/*
 * Reads the backend's error record out of JSON and turns it into a text for the user. The REST and
 * GraphQL paths both look for a record first, unwrap it with shownRecord and word it with
 * getBackendErrorMessage; only when there is no record do they search the raw text for known
 * phrases, and last they use the caller's fallback. Reading errors surface as JsonReadError from
 * fromJson and become an empty result in tryFromJson.
 */
#include "app/data_models/common/backend_error_message.h"

#include <cmath>

#include "app/utils/outside_json.h"
#include "app/utils/text_form.h"

namespace vorlane {

namespace {

constexpr char kTypeName[] = "BackendErrorMessage";

// Cuts toward zero: 43935.9 gives 43935 and -1.5 gives -1. Both branches check the range before
// converting, so no code wraps into another one.
std::int64_t truncatedCode(const json::Reader& reader, const Json& value) {
  if (value.is_number_integer()) {
    // An unsigned value also counts as an integer here, and one above INT64_MAX would turn
    // negative in the conversion below.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      reader.fail("code", "integer out of range");
    }
    return value.get<std::int64_t>();
  }
  if (!value.is_number_float()) reader.fail("code", "expected number, got " + json::typeNameOf(value));
  const double d = std::trunc(value.get<double>());
  // The bounds are 2^63 and -2^63. The upper one is excluded because INT64_MAX has no exact double
  // and 2^63 does not fit; the lower one fits and is allowed. NaN and infinities fail the first
  // test.
  if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) {
    reader.fail("code", "number out of range");
  }
  return static_cast<std::int64_t>(d);
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The record a user text is made of: one whose message is itself a record's JSON (a service
// passing another's failure on) stands for that one; any other message is shown as it is.
BackendErrorMessage shownRecord(BackendErrorMessage record) {
  // The inner record replaces the outer one, code included: a record with code 1 whose message is
  // {"message":"No","code":7} ends as "No (7)". The limit bounds the work on deep nesting; after
  // eight steps the message is shown even if it is still JSON.
  for (int depth = 0; depth < 8; ++depth) {
    std::optional<BackendErrorMessage> inner = BackendErrorMessage::fromJsonText(record.message);
    if (!inner) break;
    record = std::move(*inner);
  }
  return record;
}

}  // namespace

BackendErrorMessage BackendErrorMessage::fromJson(const Json& json) {
  json::requireObject(json, kTypeName);
  const json::Reader reader(json, kTypeName);
  BackendErrorMessage out{reader.requireString("message"), 1};
  if (reader.has("code")) out.code = truncatedCode(reader, reader.require("code"));
  return out;
}

// Only JsonReadError becomes an empty result; another exception, such as a failed allocation,
// passes through.
std::optional<BackendErrorMessage> BackendErrorMessage::tryFromJson(const Json& json) {
  try {
    return fromJson(json);
  } catch (const JsonReadError&) {
    return std::nullopt;
  }
}

std::optional<BackendErrorMessage> BackendErrorMessage::fromJsonText(std::string_view json) {
  const Json parsed = json::parseOrDiscarded(json);
  if (parsed.is_discarded()) return std::nullopt;
  return tryFromJson(parsed);
}

Json BackendErrorMessage::toJson() const { return Json{{"message", message}, {"code", code}}; }

std::string BackendErrorMessage::toString() const {
  return text::TextForm(kTypeName).field("message", message).field("code", code).str();
}

// Uses the same two members as operator==, so equal records hash alike.
std::size_t BackendErrorMessage::hash() const {
  return std::hash<std::string>()(message) * 31 + std::hash<std::int64_t>()(code);
}

std::string getBackendErrorMessage(const BackendErrorMessage& error) {
  switch (error.code) {
    case 30005:
      return "Take already created. Refresh the page to get the latest status.";
    case 43935:
      return "A time out occured.";
    case 130000:
      return "You are already a member of this workspace.";
    default:
      // A record that came without a code shows the default, as in "Not found (1)".
      return error.message + " (" + std::to_string(error.code) + ")";
  }
}

std::string getErrorMessage2(const std::optional<Json>& data, std::string_view unknownError) {
  if (data && data->is_object()) {
    // An object that is not a record falls through to the fallback; the phrase searches below are
    // for strings only.
    if (auto record = BackendErrorMessage::tryFromJson(*data)) return getBackendErrorMessage(shownRecord(*record));
  } else if (data && data->is_string()) {
    const std::string& text = data->get_ref<const std::string&>();
    // The record is tried before the phrases, so a record whose message contains "Internal Server
    // Error" keeps its own message and code.
    if (auto record = BackendErrorMessage::fromJsonText(text)) return getBackendErrorMessage(shownRecord(*record));
    if (contains(text, "Internal Server Error")) return error_texts::kInternalServerError;
    if (contains(text, "detail: Not Found")) return error_texts::kServerError;
  }
  return std::string(unknownError);
}

std::optional<BackendErrorMessage> getBackendError(const std::optional<std::vector<std::string>>& graphqlErrors) {
  if (!graphqlErrors) return std::nullopt;
  for (const std::string& message : *graphqlErrors) {
    // The record is returned as it came, without shownRecord, so a caller that tests the code sees
    // the outermost one.
    if (auto record = BackendErrorMessage::fromJsonText(message)) return record;
  }
  return std::nullopt;
}

std::string getErrorMessage(const std::optional<std::vector<std::string>>& graphqlErrors,
                            std::string_view unknownError) {
  // An absent list and an empty one differ: the first reads as a failed connection, the second
  // ends in unknownError.
  if (!graphqlErrors) return error_texts::kFailedToConnect;
  // A record anywhere in the list wins over a phrase in an earlier message.
  if (auto record = getBackendError(graphqlErrors)) return getBackendErrorMessage(shownRecord(*record));
  for (const std::string& message : *graphqlErrors) {
    if (contains(message, "Internal Server Error")) return error_texts::kInternalServerError;
  }
  return std::string(unknownError);
}

}  // namespace vorlane
