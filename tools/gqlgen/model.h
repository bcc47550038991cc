#pragma once

// What gqlgen generates, independent of how it is written out.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/graphql/ast.h"

namespace vorlane::gqlgen {

enum class FieldKind { Text, Int, Real, Bool, Enum, Record, Union, List, JsonObject, Document, Operation, Callback };

struct ValueType {
  FieldKind kind = FieldKind::Text;
  std::string ref;  // class name of the enumeration, record or abstract union
  // For lists: the element type.
  FieldKind elementKind = FieldKind::Text;
  std::string elementRef;
  bool elementNullable = false;
};

struct FieldModel {
  std::string name;  // wire name
  ValueType type;
  bool required = false;
  std::string preset;   // C++ expression giving the preset gql::Value, or empty
  bool secret = false;  // marked @secret in the schema: kept out of the text form
};

enum class Family { OpReq, FragReq, Vars, Data, Nested, Base, As, Input, Scalar };

struct KindModel {
  std::string name;
  Family family = Family::Input;
  std::vector<FieldModel> fields;
  std::string unionParent;              // for __as and __base: the abstract union class
  std::vector<std::string> interfaces;  // fragment interfaces it implements
  bool abstractUnion = false;           // the declared kind of a union field: no record of its own
  std::string unit;                     // the operation or fragment it belongs to (empty in the schema)
};

struct EnumModel {
  std::string name;
  std::vector<std::string> values;
};

struct UnionModel {
  std::string name;  // abstract union kind, also the union serializer's wire name
  std::string base;
  std::vector<std::pair<std::string, std::string>> variants;  // type name, variant kind
  std::vector<std::string> interfaces;
};

struct InterfaceModel {
  std::string name;
  std::vector<FieldModel> fields;  // Record and Union refs name interfaces
  std::vector<std::string> bases;  // interfaces of the fragments its selection spreads
  std::string parent, key;         // for a nested interface: the interface and field it is at
  bool isUnion = false;
  std::string unit;  // the fragment it belongs to
};

// An operation or fragment of an area's documents: its records get a header of their own.
struct UnitModel {
  std::string name;
  std::string kind;  // "query", "mutation", "subscription" or "fragment"
  std::string file;  // the document that defines it
};

// Everything generated for one area (the schema's own kinds form the area "schema").
struct AreaModel {
  std::string name;
  std::vector<EnumModel> enums;
  std::vector<KindModel> kinds;  // dependency order: nested kinds before their users
  std::vector<UnionModel> unions;
  std::vector<InterfaceModel> interfaces;
  std::vector<std::pair<std::string, std::string>> documents;  // constant name, printed text
  std::vector<UnitModel> units;                                // in the order of the documents
};

const char* familyName(Family f);

// A C++ string literal of s (quotes and backslashes escaped).
std::string quoted(const std::string& s);

}  // namespace vorlane::gqlgen
