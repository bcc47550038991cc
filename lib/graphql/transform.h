#pragma once

#include "lib/graphql/ast.h"

namespace vorlane::graphql {

// Puts a `__typename` field first into every operation's root selection, every fragment's
// selection and every field's selection, unless one is already selected there. Selections
// of inline fragments stay as they are.
Document addTypename(const Document& doc);

}  // namespace vorlane::graphql
