/*
 * Merges one JSON object into another by recursion, with a single in-place routine behind the
 * copying, moving and in-place entry points. Each of them checks both arguments first, so a
 * rejected call leaves its target unchanged.
 */
#include "app/utils/deep_merge.h"

#include <stdexcept>

namespace vorlane {

namespace {

void requireObjects(const Json& base, const Json& delta) {
  if (!base.is_object() || !delta.is_object()) {
    throw std::invalid_argument("deepMerge needs two JSON objects, got " + json::typeNameOf(base) + " and " +
                                json::typeNameOf(delta));
  }
}

void mergeObjects(Json& target, const Json& delta) {
  for (const auto& [key, value] : delta.items()) {
    const auto it = target.find(key);
    if (it == target.end()) {
      target[key] = value;
    } else if (it->is_object() && value.is_object()) {
      // Only a pair of objects recurses: {"a":{"x":1}} with {"a":{"y":2}} keeps x and gains y,
      // while {"a":null} overwrites the whole inner object.
      mergeObjects(*it, value);
    } else {
      *it = value;
    }
  }
}

}  // namespace

Json deepMerge(const Json& base, const Json& delta) {
  requireObjects(base, delta);
  Json result = base;
  mergeObjects(result, delta);
  return result;
}

Json deepMerge(Json&& base, const Json& delta) {
  requireObjects(base, delta);
  Json result = std::move(base);
  mergeObjects(result, delta);
  return result;
}

void deepMergeInto(Json& target, const Json& delta) {
  requireObjects(target, delta);
  mergeObjects(target, delta);
}

}  // namespace vorlane
