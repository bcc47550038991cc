#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/graphql/ast.h"

namespace vorlane::fake_cloud {

using Json = nlohmann::ordered_json;

struct GqlError {
  std::string message;
  int line = 0;
  int column = 0;
};

// Reads an executable document (operations and fragments, no type-system definitions, no
// fragment named twice) with the project's own parser, so that the fake reads documents as the
// application writes them; on a fault fills `error` and returns nothing.
std::optional<graphql::Document> parseGqlDocument(const std::string& text, GqlError* error);

// The types the fake knows: object types with their fields, and unions of object types.
struct GqlFieldType {
  std::string type;  // named type
  bool list = false;
};

class GqlSchema {
 public:
  void addObject(const std::string& name, std::vector<std::pair<std::string, GqlFieldType>> fields);
  void addUnion(const std::string& name, std::vector<std::string> members);

  bool isObject(const std::string& type) const { return objects_.count(type) > 0; }
  bool isUnion(const std::string& type) const { return unions_.count(type) > 0; }
  bool isComposite(const std::string& type) const { return isObject(type) || isUnion(type); }
  const GqlFieldType* field(const std::string& type, const std::string& name) const;
  // Whether a fragment on `condition` applies to an object of `concrete` type.
  bool applies(const std::string& condition, const std::string& concrete) const;

 private:
  std::map<std::string, std::map<std::string, GqlFieldType>> objects_;
  std::map<std::string, std::set<std::string>> unions_;
};

// Static checks of an operation against the schema, in the wording the service uses.
std::vector<GqlError> validateGqlOperation(const graphql::OperationDefinition& operation,
                                           const graphql::Document& document, const GqlSchema& schema);

// A value of the document as JSON, variable references replaced by the variables' values (null
// when not given); an enumeration value travels as its name.
Json gqlValue(const graphql::Value& value, const Json& variables);

// A field's arguments as one JSON object, resolved as by gqlValue.
Json gqlArguments(const graphql::Field& field, const Json& variables);

// Whether @skip/@include let a selection through.
bool gqlSelectionIncluded(const std::vector<graphql::Directive>& directives, const Json& variables);

// The root fields of an operation in order, with fragments at the root expanded.
std::vector<const graphql::Field*> gqlRootFields(const graphql::OperationDefinition& operation,
                                                 const graphql::Document& document, const std::string& rootType,
                                                 const GqlSchema& schema, const Json& variables);

// Shapes a full object (which carries "__typename") to exactly what the selection asks for.
Json projectGql(const Json& value, const graphql::SelectionSet& selections, const graphql::Document& document,
                const GqlSchema& schema, const Json& variables);

}  // namespace vorlane::fake_cloud
