#pragma once

// Merges a live partial update into the cached JSON copy of a record.

#include "app/utils/json.h"

namespace vorlane {

// A copy of `base` with `delta` merged in: objects on both sides merge key by key, any other value
// of `delta` (null and lists included) replaces the one in `base`, new keys go to the end, and no
// key is ever removed. Both must be JSON objects (else std::invalid_argument).
Json deepMerge(const Json& base, const Json& delta);
// The same, reusing `base` instead of copying it.
Json deepMerge(Json&& base, const Json& delta);
// Merges `delta` into `target` in place.
void deepMergeInto(Json& target, const Json& delta);

}  // namespace vorlane
