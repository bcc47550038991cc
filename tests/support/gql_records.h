#pragma once

// Small readers shared by the tests of the generated API records.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gql/runtime/serializers.h"
#include "lib/graphql/ast.h"

namespace vorlane::gql::testing_support {

// Names of a document's definitions, in order.
inline std::vector<std::string> definitionNames(const graphql::Document& d) {
  std::vector<std::string> names;
  for (const auto& def : d.definitions) {
    if (auto* f = std::get_if<graphql::FragmentDefinition>(&def.node)) names.push_back(f->name);
    else names.push_back(std::get<graphql::OperationDefinition>(def.node).name);
  }
  return names;
}

// A JSON object's keys, in order.
inline std::vector<std::string> keysOf(const Json& j) {
  std::vector<std::string> k;
  for (auto it = j.begin(); it != j.end(); ++it) k.push_back(it.key());
  return k;
}

// Reads a record of the kind registered under `wireName`.
inline RecordPtr readKind(const std::string& wireName, const Json& json) {
  const Serializer* s = serializers().forWireName(wireName);
  if (!s || !s->record) throw std::logic_error("no record serializer for " + wireName);
  return serializers().read(*s->record, json);
}

// Reads and writes back through the registry.
inline Json rewritten(const std::string& wireName, const Json& json) { return readKind(wireName, json)->toJson(); }

// The text of a failed read, or empty when the read succeeds.
inline std::string readFailure(const std::string& wireName, const Json& json) {
  try {
    readKind(wireName, json);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// The text of what `f` throws, or empty when it returns.
inline std::string failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// The failure texts of the records.
inline std::string nullField(const std::string& record, const std::string& field) {
  return "Tried to construct class \"" + record + "\" with null for non-nullable field \"" + field + "\".";
}
inline std::string nestedField(const std::string& record, const std::string& field, const std::string& inner = "") {
  return "Tried to build class \"" + record + "\" but nested builder for field \"" + field + "\" threw: " + inner;
}
inline std::string wrapped(const std::string& kind, const std::string& inner) {
  return "Deserializing to '" + kind + "' failed due to: " + inner;
}

}  // namespace vorlane::gql::testing_support
