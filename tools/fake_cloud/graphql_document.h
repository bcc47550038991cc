#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorlane::fake_cloud {

using Json = nlohmann::ordered_json;

// A parsed executable GraphQL document: enough of the language to answer what clients send
// (operations, variables, fields with aliases and arguments, fragments, @skip and @include).
struct GqlSelection {
  enum class Kind { Field, FragmentSpread, InlineFragment };
  Kind kind = Kind::Field;
  std::string alias;  // response key of a field; the name when there is no alias
  std::string name;   // field name or fragment name
  std::string typeCondition;
  Json arguments = Json::object();  // values; a variable is written {"$var": name}
  Json directives = Json::array();  // [{"name", "arguments"}]
  std::vector<GqlSelection> selections;
  bool hasSelectionSet = false;
  int line = 0;
  int column = 0;
};

struct GqlVariable {
  std::string name;
  std::string type;  // as written, e.g. "UploadSlotIn!"
  std::optional<Json> defaultValue;
};

struct GqlOperation {
  std::string type;  // "query", "mutation" or "subscription"
  std::string name;
  std::vector<GqlVariable> variables;
  std::vector<GqlSelection> selections;
  int line = 0;
  int column = 0;
};

struct GqlFragment {
  std::string name;
  std::string typeCondition;
  std::vector<GqlSelection> selections;
};

struct GqlDocument {
  std::vector<GqlOperation> operations;
  std::map<std::string, GqlFragment> fragments;
};

struct GqlError {
  std::string message;
  int line = 0;
  int column = 0;
};

// Parses a document; on a syntax error fills `error` and returns nothing.
std::optional<GqlDocument> parseGqlDocument(const std::string& text, GqlError* error);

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
std::vector<GqlError> validateGqlOperation(const GqlOperation& operation, const GqlDocument& document,
                                           const GqlSchema& schema);

// Replaces variable references in argument values by the variables' values.
Json resolveGqlValue(const Json& value, const Json& variables);

// Whether @skip/@include let a selection through.
bool gqlSelectionIncluded(const GqlSelection& selection, const Json& variables);

// The root fields of an operation in order, with fragments at the root expanded.
std::vector<const GqlSelection*> gqlRootFields(const GqlOperation& operation, const GqlDocument& document,
                                               const std::string& rootType, const GqlSchema& schema,
                                               const Json& variables);

// Shapes a full object (which carries "__typename") to exactly what the selection asks for.
Json projectGql(const Json& value, const std::vector<GqlSelection>& selections, const GqlDocument& document,
                const GqlSchema& schema, const Json& variables);

}  // namespace vorlane::fake_cloud
