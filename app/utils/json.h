#pragma once

// The JSON toolkit shared by every record of the application: typed reads that fail with clear
// messages, the "runtimeType" union helpers and order-insensitive comparison.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

using Json = nlohmann::ordered_json;

// A JSON value that could not be read as the record that was asked for. `key` is the key whose
// value was wrong (empty when the value as a whole was wrong) and `typeName` the record being read.
class JsonReadError : public std::runtime_error {
 public:
  JsonReadError(std::string key, std::string typeName, std::string message);

  const std::string& key() const { return key_; }
  const std::string& typeName() const { return typeName_; }
  const std::string& message() const { return message_; }

 private:
  std::string key_;
  std::string typeName_;
  std::string message_;
};

namespace json {

// The JSON type name used in error messages ("null", "string", "number", ...).
std::string typeNameOf(const Json& value);

// Parses outside JSON text, depth-limited; a bad text raises JsonReadError (app/utils/outside_json.h).
Json parse(std::string_view text, std::string_view typeName = {});

// Reads from a JSON object. `typeName` names the record being read, for the error message.
// require*: the key must be present and non-null with the right type.
// optional*: an absent key or null gives none; any other wrong type fails.
class Reader {
 public:
  Reader(const Json& object, std::string typeName);

  const Json& object() const { return object_; }
  const std::string& typeName() const { return typeName_; }
  bool has(std::string_view key) const;  // present and not null

  std::string requireString(std::string_view key) const;
  std::optional<std::string> optionalString(std::string_view key) const;
  bool requireBool(std::string_view key) const;
  std::optional<bool> optionalBool(std::string_view key) const;
  // Integers reject reals with a fraction; a real without fraction (3.0) is accepted.
  std::int64_t requireInt(std::string_view key) const;
  std::optional<std::int64_t> optionalInt(std::string_view key) const;
  // Any number, a fraction cut toward zero (12.9 reads as 12); beyond 64 bits fails.
  std::int64_t requireTruncatedInt(std::string_view key) const;
  std::optional<std::int64_t> optionalTruncatedInt(std::string_view key) const;
  double requireDouble(std::string_view key) const;
  const Json& requireObject(std::string_view key) const;
  const Json& requireArray(std::string_view key) const;
  const Json* optionalArray(std::string_view key) const;
  std::vector<std::string> stringList(std::string_view key) const;  // absent or null: empty
  const Json& require(std::string_view key) const;                  // any non-null value

  [[noreturn]] void fail(std::string_view key, std::string message) const;

 private:
  [[noreturn]] void wrongType(std::string_view key, const Json& value, std::string_view expected) const;
  const Json* find(std::string_view key) const;

  const Json& object_;
  std::string typeName_;
};

// Any JSON number as a 64-bit integer, a fraction cut toward zero; none for a value that is not a
// number, not finite or beyond 64 bits (ids never pass through a double when they are integers).
std::optional<std::int64_t> truncatedInt(const Json& value);

// Requires `value` to be a JSON object, else raises a JsonReadError naming `typeName`.
const Json& requireObject(const Json& value, std::string_view typeName);

// The discriminator of a persisted union. A missing or non-text discriminator, or one that is not
// among `known`, raises JsonReadError(key, typeName, "Invalid union type \"<v>\"!").
std::string unionType(const Json& object, std::string_view typeName, const std::vector<std::string>& known,
                      std::string_view key = "runtimeType");

// Equality that ignores the key order of objects (arrays keep their order); integers and reals
// compare by value (1 == 1.0).
bool equalIgnoringOrder(const Json& a, const Json& b);

}  // namespace json
}  // namespace vorlane
