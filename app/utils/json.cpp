#include "app/utils/json.h"
#include "app/utils/json_fast_reading.h"
#include "app/utils/library_on_first_use.h"
#include "app/utils/outside_json.h"

#include <cmath>
#include <optional>
#include <string>

namespace vorlane {

namespace {
std::string describe(const std::string& key, const std::string& typeName, const std::string& message) {
  std::string out = "Could not read ";
  out += typeName.empty() ? std::string("JSON") : typeName;
  if (!key.empty()) out += " key \"" + key + "\"";
  out += ": " + message;
  return out;
}
}  // namespace

JsonReadError::JsonReadError(std::string key, std::string typeName, std::string message)
    : std::runtime_error(describe(key, typeName, message)),
      key_(std::move(key)),
      typeName_(std::move(typeName)),
      message_(std::move(message)) {}

namespace json {

std::string typeNameOf(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "object";
    case Json::value_t::array:
      return "array";
    case Json::value_t::string:
      return "string";
    case Json::value_t::boolean:
      return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer";
    case Json::value_t::number_float:
      return "real";
    case Json::value_t::binary:
      return "binary";
    case Json::value_t::discarded:
      return "discarded";
  }
  return "unknown";
}

namespace {

// What a scan of the text outside strings finds before anything is built. Within a prefix that is
// still JSON the bracket count is the nesting exactly; past a syntax error it may be anything, but
// the parser stops there.
struct TextScan {
  bool tooDeep = false;
  // A "-0" integer: the fast reader cannot tell it from "0", which the toolkit keeps unsigned.
  bool negativeZero = false;
};

TextScan scanText(std::string_view text) {
  TextScan scan;
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxDepth) {
        scan.tooDeep = true;
        return scan;
      }
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '0') {
      const char after = i + 2 < text.size() ? text[i + 2] : ' ';
      if (after != '.' && after != 'e' && after != 'E') scan.negativeZero = true;
    }
  }
  return scan;
}

// nlohmann's parser, for what the fast reader refuses: its errors (and its reading of integers
// beyond 64 bits as reals) are the toolkit's.
Json parseSlowly(std::string_view text, std::string_view typeName) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    throw JsonSyntaxError(std::string(typeName), e.what(), e.byte);
  } catch (const Json::exception& e) {
    // Not only syntax: a number too large for a double ("1e400") is the parser's out_of_range.
    throw JsonReadError({}, std::string(typeName), e.what());
  }
}

}  // namespace

Json parse(std::string_view text, std::string_view typeName) {
  const TextScan scan = scanText(text);
  if (scan.tooDeep) {
    throw JsonReadError({}, std::string(typeName), "nested deeper than " + std::to_string(kMaxDepth) + " levels");
  }
  // The reader keeps buffers of some twenty times the largest text it read: large texts (a whole
  // downloaded list) go to nlohmann's parser.
  constexpr std::size_t kFastReadMaxBytes = 1 << 20;
  if (scan.negativeZero || text.size() > kFastReadMaxBytes) return parseSlowly(text, typeName);
  // The event stream and the cache read records at thousands a second: a fast reader builds the
  // value at some two to three times nlohmann's pace. One reader per thread keeps its buffers, for
  // such records; a larger text (a page of a feed) has a reader of its own, whose buffers go with
  // it rather than staying with the thread for the rest of the run.
  constexpr std::size_t kKeptReaderMaxBytes = 16 << 10;
  // Null, with the reason said once on stderr, when the object cannot be opened.
  static const auto fastRead = LibraryOnFirstUse::entryBesideThisCode<JsonFastRead>(
      QStringLiteral("libvorlane_json_fast_reading.so"), "the fast JSON reading", kJsonFastRead);
  Json out;
  if (!fastRead || !fastRead(text, kKeptReaderMaxBytes, out)) return parseSlowly(text, typeName);
  return out;
}

Json parseOrDiscarded(std::string_view text) {
  try {
    return parse(text);
  } catch (const JsonReadError&) {
    return Json(Json::value_t::discarded);
  }
}

Reader::Reader(const Json& object, std::string typeName) : object_(object), typeName_(std::move(typeName)) {
  if (!object_.is_object()) {
    throw JsonReadError({}, typeName_, "expected an object, got " + typeNameOf(object_));
  }
}

const Json* Reader::find(std::string_view key) const {
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

bool Reader::has(std::string_view key) const { return find(key) != nullptr; }

void Reader::fail(std::string_view key, std::string message) const {
  throw JsonReadError(std::string(key), typeName_, std::move(message));
}

void Reader::wrongType(std::string_view key, const Json& value, std::string_view expected) const {
  fail(key, "expected " + std::string(expected) + ", got " + typeNameOf(value));
}

const Json& Reader::require(std::string_view key) const {
  const Json* v = find(key);
  if (!v) fail(key, "missing required value");
  return *v;
}

std::string Reader::requireString(std::string_view key) const {
  const Json& v = require(key);
  if (!v.is_string()) wrongType(key, v, "string");
  return v.get<std::string>();
}

std::optional<std::string> Reader::optionalString(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongType(key, *v, "string");
  return v->get<std::string>();
}

bool Reader::requireBool(std::string_view key) const {
  const Json& v = require(key);
  if (!v.is_boolean()) wrongType(key, v, "boolean");
  return v.get<bool>();
}

std::optional<bool> Reader::optionalBool(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) wrongType(key, *v, "boolean");
  return v->get<bool>();
}

namespace {
bool asInteger(const Json& v, std::int64_t& out) {
  // Unsigned first: is_number_integer() holds for unsigned values too, which would wrap 2^63.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return false;
    out = static_cast<std::int64_t>(u);
    return true;
  }
  if (v.is_number_integer()) {
    out = v.get<std::int64_t>();
    return true;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.2e18) return false;
    out = static_cast<std::int64_t>(d);
    return true;
  }
  return false;
}
}  // namespace

std::int64_t Reader::requireInt(std::string_view key) const {
  const Json& v = require(key);
  std::int64_t out = 0;
  if (!asInteger(v, out)) wrongType(key, v, "integer");
  return out;
}

std::optional<std::int64_t> Reader::optionalInt(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  std::int64_t out = 0;
  if (!asInteger(*v, out)) wrongType(key, *v, "integer");
  return out;
}

std::optional<std::int64_t> truncatedInt(const Json& v) {
  // Unsigned first: is_number_integer() holds for unsigned values too.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) {
    const double d = std::trunc(v.get<double>());
    // -2^63 is representable, 2^63 is not: the cast of anything outside is undefined.
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::int64_t Reader::requireTruncatedInt(std::string_view key) const {
  const Json& v = require(key);
  const auto out = truncatedInt(v);
  if (!out) wrongType(key, v, "integer");
  return *out;
}

std::optional<std::int64_t> Reader::optionalTruncatedInt(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  const auto out = truncatedInt(*v);
  if (!out) wrongType(key, *v, "integer");
  return out;
}

double Reader::requireDouble(std::string_view key) const {
  const Json& v = require(key);
  if (!v.is_number()) wrongType(key, v, "number");
  return v.get<double>();
}

const Json& Reader::requireObject(std::string_view key) const {
  const Json& v = require(key);
  if (!v.is_object()) wrongType(key, v, "object");
  return v;
}

const Json& Reader::requireArray(std::string_view key) const {
  const Json& v = require(key);
  if (!v.is_array()) wrongType(key, v, "array");
  return v;
}

const Json* Reader::optionalArray(std::string_view key) const {
  const Json* v = find(key);
  if (v && !v->is_array()) wrongType(key, *v, "array");
  return v;
}

std::vector<std::string> Reader::stringList(std::string_view key) const {
  std::vector<std::string> out;
  const Json* list = optionalArray(key);
  if (!list) return out;
  out.reserve(list->size());
  for (const Json& item : *list) {
    if (!item.is_string()) wrongType(key, item, "list of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

const Json& requireObject(const Json& value, std::string_view typeName) {
  if (!value.is_object()) {
    throw JsonReadError({}, std::string(typeName), "expected an object, got " + typeNameOf(value));
  }
  return value;
}

std::string unionType(const Json& object, std::string_view typeName, const std::vector<std::string>& known,
                      std::string_view key) {
  requireObject(object, typeName);
  auto it = object.find(key);
  std::string value = "null";
  if (it != object.end() && !it->is_null()) value = it->is_string() ? it->get<std::string>() : it->dump();
  if (it != object.end() && it->is_string()) {
    for (const auto& k : known) {
      if (k == value) return value;
    }
  }
  throw JsonReadError(std::string(key), std::string(typeName), "Invalid union type \"" + value + "\"!");
}

bool equalIgnoringOrder(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) {
    if (a.is_number_float() || b.is_number_float()) return a.get<double>() == b.get<double>();
    return a == b;
  }
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end() || !equalIgnoringOrder(it.value(), *other)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!equalIgnoringOrder(a[i], b[i])) return false;
    }
    return true;
  }
  return a == b;
}

}  // namespace json
}  // namespace vorlane
