#pragma once

// Syntax tree of GraphQL documents: executable definitions (operations, fragments) and
// type-system definitions (schema, scalars, objects, interfaces, unions, enums, inputs).
// Nodes are plain values; structural equality is member-wise.

#include <cstddef>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace vorlane::graphql {

struct Value;
struct ObjectField;

// Where a node starts in its source (1-based; 0 when built in code). Not part of a node's
// structure: any two compare equal, so a parsed document equals its printed and re-parsed self.
struct SourceLocation {
  int line = 0;
  int column = 0;
  bool operator==(const SourceLocation&) const { return true; }
};

struct Value {
  enum class Kind { Variable, Int, Float, String, Boolean, Null, Enum, List, Object };
  Kind kind = Kind::Null;
  // Variable name, the literal's source text (Int, Float), string content, enum name,
  // or "true"/"false".
  std::string text;
  bool blockString = false;
  std::vector<Value> list;
  std::vector<ObjectField> fields;
  bool operator==(const Value&) const;
};

struct ObjectField {
  std::string name;
  Value value;
  bool operator==(const ObjectField&) const = default;
};

// A type reference: Named, [inner] or inner!.
struct TypeRef {
  enum class Kind { Named, List, NonNull };
  Kind kind = Kind::Named;
  std::string name;
  std::shared_ptr<TypeRef> inner;

  static TypeRef named(std::string n);
  static TypeRef listOf(TypeRef t);
  static TypeRef nonNull(TypeRef t);
  bool isNonNull() const { return kind == Kind::NonNull; }
  // The type without its outer "!".
  const TypeRef& nullable() const { return kind == Kind::NonNull ? *inner : *this; }
  // The named type at the bottom of lists and non-nulls.
  const std::string& baseName() const { return kind == Kind::Named ? name : inner->baseName(); }
  bool operator==(const TypeRef& o) const;
};

struct Argument {
  std::string name;
  Value value;
  bool operator==(const Argument&) const = default;
};

struct Directive {
  std::string name;
  std::vector<Argument> arguments;
  bool operator==(const Directive&) const = default;
};

struct Selection;
using SelectionSet = std::vector<Selection>;

struct Field {
  std::string alias;  // empty when none
  std::string name;
  std::vector<Argument> arguments;
  std::vector<Directive> directives;
  SelectionSet selections;
  SourceLocation location;
  const std::string& responseKey() const { return alias.empty() ? name : alias; }
  bool operator==(const Field&) const = default;
};

struct FragmentSpread {
  std::string name;
  std::vector<Directive> directives;
  SourceLocation location;
  bool operator==(const FragmentSpread&) const = default;
};

struct InlineFragment {
  std::string typeCondition;  // empty when none
  std::vector<Directive> directives;
  SelectionSet selections;
  SourceLocation location;
  bool operator==(const InlineFragment&) const = default;
};

struct Selection {
  std::variant<Field, FragmentSpread, InlineFragment> node;
  bool operator==(const Selection&) const = default;
};

struct VariableDefinition {
  std::string name;
  TypeRef type;
  bool hasDefault = false;
  Value defaultValue;
  std::vector<Directive> directives;
  bool operator==(const VariableDefinition&) const = default;
};

struct OperationDefinition {
  std::string operation = "query";  // query, mutation or subscription
  std::string name;                 // empty for an anonymous operation
  std::vector<VariableDefinition> variables;
  std::vector<Directive> directives;
  SelectionSet selections;
  SourceLocation location;
  bool operator==(const OperationDefinition&) const = default;
};

struct FragmentDefinition {
  std::string name;
  std::string typeCondition;
  std::vector<Directive> directives;
  SelectionSet selections;
  bool operator==(const FragmentDefinition&) const = default;
};

struct InputValueDefinition {
  std::string description;
  std::string name;
  TypeRef type;
  bool hasDefault = false;
  Value defaultValue;
  std::vector<Directive> directives;
  bool operator==(const InputValueDefinition&) const = default;
};

struct FieldDefinition {
  std::string description;
  std::string name;
  std::vector<InputValueDefinition> arguments;
  TypeRef type;
  std::vector<Directive> directives;
  bool operator==(const FieldDefinition&) const = default;
};

struct EnumValueDefinition {
  std::string description;
  std::string name;
  std::vector<Directive> directives;
  bool operator==(const EnumValueDefinition&) const = default;
};

struct OperationTypeDefinition {
  std::string operation;
  std::string type;
  bool operator==(const OperationTypeDefinition&) const = default;
};

struct SchemaDefinition {
  std::string description;
  bool extension = false;
  std::vector<Directive> directives;
  std::vector<OperationTypeDefinition> operationTypes;
  bool operator==(const SchemaDefinition&) const = default;
};

// One node for every named type definition; `kind` says which members apply.
struct TypeDefinition {
  enum class Kind { Scalar, Object, Interface, Union, Enum, InputObject };
  Kind kind = Kind::Scalar;
  bool extension = false;
  std::string description;
  std::string name;
  std::vector<std::string> interfaces;  // Object, Interface
  std::vector<Directive> directives;
  std::vector<FieldDefinition> fields;            // Object, Interface
  std::vector<std::string> members;               // Union
  std::vector<EnumValueDefinition> values;        // Enum
  std::vector<InputValueDefinition> inputFields;  // InputObject
  bool operator==(const TypeDefinition&) const = default;
};

struct DirectiveDefinition {
  std::string description;
  std::string name;
  std::vector<InputValueDefinition> arguments;
  bool repeatable = false;
  std::vector<std::string> locations;
  bool operator==(const DirectiveDefinition&) const = default;
};

struct Definition {
  std::variant<OperationDefinition, FragmentDefinition, SchemaDefinition, TypeDefinition, DirectiveDefinition> node;
  bool operator==(const Definition&) const = default;
};

struct Document {
  std::vector<Definition> definitions;
  bool operator==(const Document&) const = default;

  const OperationDefinition* operation(const std::string& name) const;
  const FragmentDefinition* fragment(const std::string& name) const;
  const TypeDefinition* type(const std::string& name) const;
};

// Hash over the document's structure: equal documents hash equally.
std::size_t structuralHash(const Document& doc);

}  // namespace vorlane::graphql
