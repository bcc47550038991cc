#pragma once

#include <string>

#include "lib/graphql/ast.h"

namespace vorlane::graphql {

// Canonical text: two-space indentation, one definition per block, blank line between
// definitions. Parsing the printed text gives back an equal document.
std::string print(const Document& doc);
std::string print(const Definition& def);
std::string print(const Value& value);
std::string print(const TypeRef& type);

}  // namespace vorlane::graphql
