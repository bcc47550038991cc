#pragma once

// Descriptor tables that the generator emits for every record kind, enumeration and union
// field. They are plain constant data (addresses only), so they are ready before any
// dynamic initialisation and cost nothing at start-up.

#include <cstddef>
#include <cstdint>

namespace vorlane::gql {

class RecordData;
struct Value;

// Callback: a function member that takes no part in equality, hash, text form or JSON.
enum class Kind : uint8_t {
  Text,
  Int,
  Real,
  Bool,
  Enum,
  Record,
  Union,
  List,
  JsonObject,
  Document,
  Operation,
  Callback
};

// What a record kind is, as the generator's listing names it.
enum class Family : uint8_t { OpReq, FragReq, Vars, Data, Nested, Base, As, Input, Scalar };

struct EnumDesc {
  const char* name;
  const char* const* values;  // wire texts in declaration order
  int count;
};

struct RecordDesc;
struct UnionDesc;

// The type of a field or of a list's elements.
struct TypeDesc {
  Kind kind;
  bool nullable;            // only meaningful for list elements
  const void* ref;          // EnumDesc, RecordDesc or UnionDesc for those kinds
  const TypeDesc* element;  // for lists

  const EnumDesc* enumDesc() const { return static_cast<const EnumDesc*>(ref); }
  const RecordDesc* recordDesc() const { return static_cast<const RecordDesc*>(ref); }
  const UnionDesc* unionDesc() const { return static_cast<const UnionDesc*>(ref); }
};

struct FieldDesc {
  const char* name;  // wire name; "__typename" for the type-name field
  TypeDesc type;
  bool required;
  Value (*preset)();  // value of a fresh builder, or null
  bool secret;        // shown as "<redacted>" in the text form, which is for logs
};

struct RecordDesc {
  const char* name;
  Family family;
  const FieldDesc* fields;
  int fieldCount;
  RecordData* (*make)();  // a new, empty record object of the concrete class
};

// The type of one list field: the registry holds an empty-list maker for it.
struct ListMakerDesc {
  const TypeDesc* element;
  bool nullable;  // the list field itself may be absent
};

struct UnionVariant {
  const char* typeName;
  const RecordDesc* record;
};

struct UnionDesc {
  const char* name;  // the union field's record name
  const RecordDesc* base;
  const UnionVariant* variants;
  int variantCount;

  // The variant for a GraphQL type name; the fallback for a name missing from the table.
  const RecordDesc* lookup(const char* typeName, std::size_t length) const;
};

}  // namespace vorlane::gql
