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

 private:
  int line_;
  int column_;
};

// Parses a whole document: executable and type-system definitions may be mixed.
Document parse(std::string_view source);

}  // namespace vorlane::graphql
