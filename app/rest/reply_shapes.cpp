/*
 * Checks the outer shape of reply bodies and returns copies, leaving the fields inside to the
 * callers' own readers.
 */
#include "app/rest/reply_shapes.h"

namespace vorlane::reply_shapes {

Json object(const Json& body, const std::string& typeName) { return json::requireObject(body, typeName); }

std::vector<Json> objectList(const Json& body, const std::string& typeName) {
  if (!body.is_array()) throw JsonReadError("", typeName, "expected a list, got " + json::typeNameOf(body));
  std::vector<Json> out;
  out.reserve(body.size());
  // The first bad element throws, so no partial list is returned.
  for (const Json& element : body) out.push_back(json::requireObject(element, typeName));
  return out;
}

}  // namespace vorlane::reply_shapes
