#pragma once

// Shape checks of replies whose records are read elsewhere: the body must be a JSON object, or a
// JSON list of objects.

#include <string>
#include <vector>

#include "app/utils/json.h"

namespace vorlane::reply_shapes {

// `body` when it is an object, else JsonReadError naming `typeName`.
Json object(const Json& body, const std::string& typeName);
// The elements of a list of objects, in order, else JsonReadError naming `typeName`.
std::vector<Json> objectList(const Json& body, const std::string& typeName);

}  // namespace vorlane::reply_shapes
