#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "lib/graphql/ast.h"

namespace vorlane::graphql {

// Raised for malformed GraphQL text; the message carries line and column.
class ParseError : public std::runtime_error {
 public:
  ParseError(const std::string& message, int line, int column);
  int line() const { return line_; }
  int column() const { return column_; }
  // The message without its position.
  const std::string& detail() const { return detail_; }

 private:
  std::string detail_;
  int line_;
  int column_;
};

// Selection sets, list and object values and list types nest at most this deep, together:
// parsing, and everything that walks the tree after it, recurse once a level, and a peer's
// document must not run the stack out. The application's own documents stay far below it.
inline constexpr int kMaxNesting = 256;

// Parses a whole document: executable and type-system definitions may be mixed. Nesting past
// kMaxNesting is a ParseError.
Document parse(std::string_view source);

}  // namespace vorlane::graphql
