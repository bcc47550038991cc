#pragma once

#include "tools/graphql/ast.h"

namespace vorlane::graphql {

// Adds a `__typename` field to every selection set below the root of each operation
// and to every fragment's selections, unless one is already selected there.
Document addTypename(const Document& doc);

}  // namespace vorlane::graphql
