#pragma once

// Reading JSON text from outside (the service, the add-ons, files others wrote): json::parse of
// app/utils/json.h and the forms here are the one way such text becomes a value.

#include <cstddef>
#include <string>
#include <string_view>

#include "app/utils/json.h"

namespace vorlane::json {

// How deep outside JSON may nest (objects and arrays around the innermost value). Far deeper than
// any record, answer or message goes; the parser is iterative, but copies of the parsed value
// recurse, so a text of a hundred thousand brackets would otherwise exhaust the stack.
inline constexpr int kMaxDepth = 64;

// What json::parse raises for a text that is not JSON at all: where it stopped being JSON.
// Nesting past kMaxDepth and a number no double holds raise a plain JsonReadError.
class JsonSyntaxError : public JsonReadError {
 public:
  JsonSyntaxError(std::string typeName, std::string message, std::size_t position)
      : JsonReadError({}, std::move(typeName), std::move(message)), position_(position) {}

  std::size_t position() const { return position_; }

 private:
  std::size_t position_;
};

// json::parse with a discarded value in place of the error.
Json parseOrDiscarded(std::string_view text);

}  // namespace vorlane::json
