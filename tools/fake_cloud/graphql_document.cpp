/*
 * Reads, checks and answers GraphQL documents in separate stages. Text is parsed into a document,
 * an operation is validated against a schema of objects and unions, its root fields are collected,
 * and a resolver's full object is cut down to the selected fields. Collecting and projecting do
 * not look for unknown fields or fragment cycles themselves, so validation has to come first. The
 * field pointers handed out refer into the parsed document, which must outlive them.
 */
#include "tools/fake_cloud/graphql_document.h"

#include <cstdlib>

#include "lib/graphql/parser.h"

namespace vorlane::fake_cloud {

namespace {

using graphql::Field;
using graphql::FragmentSpread;
using graphql::InlineFragment;
using graphql::Selection;
using graphql::SelectionSet;

// The lambda's return type is spelled out so that it gives a reference into the node; a deduced
// type would copy the location and leave this function returning a dangling reference.
const graphql::SourceLocation& locationOf(const Selection& s) {
  return std::visit([](const auto& node) -> const graphql::SourceLocation& { return node.location; }, s.node);
}

const std::vector<graphql::Directive>& directivesOf(const Selection& s) {
  return std::visit([](const auto& node) -> const std::vector<graphql::Directive>& { return node.directives; }, s.node);
}

// Walks one operation depth first and gathers the errors it meets instead of stopping at the
// first. The visiting set holds the names of the fragments open on the current path.
class Validator {
 public:
  Validator(const graphql::Document& document, const GqlSchema& schema) : doc_(document), schema_(schema) {}

  void selections(const SelectionSet& list, const std::string& type, const std::string& path,
                  std::set<std::string>& visiting) {
    for (const Selection& s : list) {
      if (const auto* f = std::get_if<Field>(&s.node)) {
        field(*f, type, path, visiting);
      } else if (const auto* inline_ = std::get_if<InlineFragment>(&s.node)) {
        // Without a type condition the fragment stays on the enclosing type.
        const std::string condition = inline_->typeCondition.empty() ? type : inline_->typeCondition;
        if (!schema_.isComposite(condition)) {
          error("Validation error of type UnknownType: Unknown type " + condition, s);
        } else {
          // The path stays the same because a fragment adds no level to the answer.
          selections(inline_->selections, condition, path, visiting);
        }
      } else {
        const auto& spread = std::get<FragmentSpread>(s.node);
        const graphql::FragmentDefinition* fragment = doc_.fragment(spread.name);
        if (!fragment) {
          error("Validation error of type UndefinedFragment: Undefined fragment " + spread.name + " @ '" + path + "'",
                s);
        } else if (visiting.count(spread.name)) {
          error("Validation error of type FragmentCycle: Fragment cycle at " + spread.name, s);
        } else if (!schema_.isComposite(fragment->typeCondition)) {
          error("Validation error of type UnknownType: Unknown type " + fragment->typeCondition, s);
        } else {
          // The name is removed again after the walk, so spreading a fragment twice side by side
          // is fine and only nesting counts: if A spreads B and B spreads A, the second A is the
          // cycle.
          visiting.insert(spread.name);
          selections(fragment->selections, fragment->typeCondition, path, visiting);
          visiting.erase(spread.name);
        }
      }
    }
  }

  std::vector<GqlError> errors;

 private:
  void field(const Field& s, const std::string& type, const std::string& path, std::set<std::string>& visiting) {
    // An aliased field appears under its alias: the selection "list: items" inside "feed" has the
    // path "feed/list".
    const std::string here = path.empty() ? s.responseKey() : path + "/" + s.responseKey();
    const bool hasSelectionSet = !s.selections.empty();
    // Valid on objects and unions alike, so it is settled before the schema lookup and the schema
    // need not list it.
    if (s.name == "__typename") {
      if (hasSelectionSet) {
        error(
            "Validation error of type SubSelectionNotAllowed: Sub selection not allowed on leaf type String of field "
            "__typename @ '" +
                here + "'",
            s);
      }
      return;
    }
    // The lookup knows the fields of object types only, so on a union anything but __typename is
    // undefined until a fragment names a member type.
    const GqlFieldType* f = schema_.field(type, s.name);
    if (!f) {
      error("Validation error of type FieldUndefined: Field '" + s.name + "' in type '" + type + "' is undefined @ '" +
                here + "'",
            s);
      return;
    }
    // Any type the schema holds neither as object nor as union counts as a leaf, scalars and
    // enumerations included.
    if (schema_.isComposite(f->type)) {
      if (!hasSelectionSet) {
        error("Validation error of type SubSelectionRequired: Sub selection required for type " + f->type +
                  " of field " + s.name + " @ '" + here + "'",
              s);
        return;
      }
      selections(s.selections, f->type, here, visiting);
    } else if (hasSelectionSet) {
      error("Validation error of type SubSelectionNotAllowed: Sub selection not allowed on leaf type " + f->type +
                " of field " + s.name + " @ '" + here + "'",
            s);
    }
  }

  void error(const std::string& message, const Field& f) {
    errors.push_back({message, f.location.line, f.location.column});
  }
  void error(const std::string& message, const Selection& s) {
    errors.push_back({message, locationOf(s).line, locationOf(s).column});
  }

  // Both are held by reference, so the document and the schema must outlive the validator.
  const graphql::Document& doc_;
  const GqlSchema& schema_;
};

// Flattens a selection list for an object of type concrete, in document order. Fragments that do
// not apply are dropped whole, and a response key selected twice appears twice in out. The
// recursion has no cycle guard of its own and counts on validated fragments.
void collectFields(const SelectionSet& list, const std::string& concrete, const graphql::Document& doc,
                   const GqlSchema& schema, const Json& variables, std::vector<const Field*>& out) {
  for (const Selection& s : list) {
    // Checked first for each kind of selection, so a directive on a fragment removes all that the
    // fragment holds.
    if (!gqlSelectionIncluded(directivesOf(s), variables)) continue;
    if (const auto* f = std::get_if<Field>(&s.node)) {
      out.push_back(f);
    } else if (const auto* inline_ = std::get_if<InlineFragment>(&s.node)) {
      if (inline_->typeCondition.empty() || schema.applies(inline_->typeCondition, concrete)) {
        collectFields(inline_->selections, concrete, doc, schema, variables, out);
      }
    } else {
      const graphql::FragmentDefinition* fragment = doc.fragment(std::get<FragmentSpread>(s.node).name);
      if (fragment && schema.applies(fragment->typeCondition, concrete)) {
        collectFields(fragment->selections, concrete, doc, schema, variables, out);
      }
    }
  }
}

}  // namespace

std::optional<graphql::Document> parseGqlDocument(const std::string& text, GqlError* error) {
  // Records the fault, if the caller passed somewhere to put it, and gives the empty result, so
  // each refusal below is a single return statement.
  auto refuse = [&](const std::string& message, graphql::SourceLocation at = {}) {
    if (error) *error = {message, at.line, at.column};
    return std::nullopt;
  };
  graphql::Document document;
  // Only the parser's ParseError becomes a refusal; any other exception passes through to the
  // caller.
  try {
    document = graphql::parse(text);
  } catch (const graphql::ParseError& e) {
    return refuse("Invalid syntax: " + e.detail() + " at line " + std::to_string(e.line()) + " column " +
                      std::to_string(e.column()),
                  {e.line(), e.column()});
  }
  if (document.definitions.empty()) return refuse("Invalid syntax: empty document", {1, 1});
  std::set<std::string> fragments;
  for (const graphql::Definition& d : document.definitions) {
    if (const auto* f = std::get_if<graphql::FragmentDefinition>(&d.node)) {
      // The second member of insert's result is false for a name seen before. Fragments are looked
      // up by name, so two of one name would be ambiguous.
      if (!fragments.insert(f->name).second) {
        return refuse("Validation error of type DuplicateFragmentName: There can be only one fragment named '" +
                      f->name + "'");
      }
    } else if (!std::holds_alternative<graphql::OperationDefinition>(d.node)) {
      return refuse("Invalid syntax: a request holds operations and fragments only");
    }
  }
  return document;
}

// Adds to a type that is already registered, so several callers can extend "Query" in turn; a
// field given again takes the new type.
void GqlSchema::addObject(const std::string& name, std::vector<std::pair<std::string, GqlFieldType>> fields) {
  auto& map = objects_[name];
  for (auto& [fieldName, type] : fields) map[fieldName] = type;
}

// Unlike addObject, this replaces an earlier union of the same name.
void GqlSchema::addUnion(const std::string& name, std::vector<std::string> members) {
  unions_[name] = std::set<std::string>(members.begin(), members.end());
}

// The pointer refers into the schema's own map. It is null both for an unknown type and for an
// unknown field of a known type.
const GqlFieldType* GqlSchema::field(const std::string& type, const std::string& name) const {
  const auto it = objects_.find(type);
  if (it == objects_.end()) return nullptr;
  const auto f = it->second.find(name);
  return f == it->second.end() ? nullptr : &f->second;
}

// Holds one way only: a fragment on a union applies to the union's members, but a fragment on one
// member does not apply to another.
bool GqlSchema::applies(const std::string& condition, const std::string& concrete) const {
  if (condition == concrete) return true;
  const auto it = unions_.find(condition);
  return it != unions_.end() && it->second.count(concrete) > 0;
}

// Starts from the operation's root type and checks what the operation reaches; an empty result
// means that no error was found.
std::vector<GqlError> validateGqlOperation(const graphql::OperationDefinition& operation,
                                           const graphql::Document& document, const GqlSchema& schema) {
  Validator validator(document, schema);
  const std::string root = operation.operation == "mutation" ? "Mutation"
                           : operation.operation == "query"  ? "Query"
                                                             : "Subscription";
  // Without a root type no field could be looked up, so this single error stands for the whole
  // operation.
  if (!schema.isObject(root)) {
    return {{"Validation error of type UnknownType: Schema is not configured for " + operation.operation + "s.",
             operation.location.line, operation.location.column}};
  }
  std::set<std::string> visiting;
  validator.selections(operation.selections, root, "", visiting);
  return validator.errors;
}

Json gqlValue(const graphql::Value& value, const Json& variables) {
  using Kind = graphql::Value::Kind;
  switch (value.kind) {
    case Kind::Variable:
      return variables.is_object() && variables.contains(value.text) ? variables[value.text] : Json(nullptr);
    case Kind::Int: {
      // An integer past 64 bits reads as a double, as JSON's reader gives it.
      const Json number = Json::parse(value.text, nullptr, false);
      // The parse above runs with exceptions off, so text that the JSON reader refuses comes back
      // as discarded and is read by strtod instead.
      return number.is_discarded() ? Json(std::strtod(value.text.c_str(), nullptr)) : number;
    }
    case Kind::Float:
      return Json(std::strtod(value.text.c_str(), nullptr));
    case Kind::String:
    case Kind::Enum:
      return Json(value.text);
    case Kind::Boolean:
      return Json(value.text == "true");
    case Kind::Null:
      return Json(nullptr);
    case Kind::List: {
      Json out = Json::array();
      for (const graphql::Value& v : value.list) out.push_back(gqlValue(v, variables));
      return out;
    }
    case Kind::Object: {
      Json out = Json::object();
      for (const graphql::ObjectField& f : value.fields) out[f.name] = gqlValue(f.value, variables);
      return out;
    }
  }
  return Json(nullptr);
}

// An argument whose variable was not given is present with the value null, not absent, so a caller
// that tests contains() still finds it.
Json gqlArguments(const graphql::Field& field, const Json& variables) {
  Json out = Json::object();
  for (const graphql::Argument& a : field.arguments) out[a.name] = gqlValue(a.value, variables);
  return out;
}

bool gqlSelectionIncluded(const std::vector<graphql::Directive>& directives, const Json& variables) {
  for (const graphql::Directive& d : directives) {
    Json condition = nullptr;
    for (const graphql::Argument& a : d.arguments) {
      if (a.name == "if") condition = gqlValue(a.value, variables);
    }
    // Only the value true counts: with a null or non-boolean condition, skip keeps the selection
    // and include drops it.
    if (d.name == "skip" && condition == true) return false;
    if (d.name == "include" && condition != true) return false;
  }
  return true;
}

std::vector<const graphql::Field*> gqlRootFields(const graphql::OperationDefinition& operation,
                                                 const graphql::Document& document, const std::string& rootType,
                                                 const GqlSchema& schema, const Json& variables) {
  std::vector<const graphql::Field*> out;
  collectFields(operation.selections, rootType, document, schema, variables, out);
  return out;
}

// Descends through the value and the selections together. Null stays null, and a list is projected
// element by element with the same selections. Anything else must be an object, since the value()
// lookup of nlohmann json throws for other kinds.
Json projectGql(const Json& value, const graphql::SelectionSet& selections, const graphql::Document& document,
                const GqlSchema& schema, const Json& variables) {
  if (value.is_null()) return nullptr;
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& element : value) out.push_back(projectGql(element, selections, document, schema, variables));
    return out;
  }
  // An object without __typename gets an empty type name, so fragments with a type condition do
  // not apply to it.
  const std::string concrete = value.value("__typename", std::string());
  std::vector<const Field*> fields;
  collectFields(selections, concrete, document, schema, variables, fields);
  // An ordered_json keeps insertion order, so the keys of the answer follow the order of the
  // selections.
  Json out = Json::object();
  for (const Field* f : fields) {
    Json item;
    if (f->name == "__typename") {
      item = concrete;
    } else if (!value.contains(f->name)) {
      // A selected field that the resolver left out reads as null instead of raising an error.
      item = nullptr;
    } else if (!f->selections.empty()) {
      item = projectGql(value[f->name], f->selections, document, schema, variables);
    } else {
      item = value[f->name];
    }
    // The same response key selected twice merges its sub-selections.
    const std::string& key = f->responseKey();
    if (out.contains(key) && out[key].is_object() && item.is_object()) {
      for (auto& [k, v] : item.items()) out[key][k] = v;
    } else {
      out[key] = std::move(item);
    }
  }
  return out;
}

}  // namespace vorlane::fake_cloud
