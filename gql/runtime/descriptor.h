#pragma once

// Descriptor tables that the generator emits for every record kind, enumeration and union
// field. They are plain constant data, ready before any dynamic initialisation; but a page that
// holds an address is rewritten (and copied) by the loader at every start, about 10 us a page,
// the landing's start included: an address goes into these tables only where an index will not do,
// and their members are ordered to leave no padding between them.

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

// A field with its addresses, as its users read it: made from the field's row when taken from a
// record kind's table.
struct FieldDesc {
  const char* name;  // wire name; "__typename" for the type-name field
  TypeDesc type;
  Value (*preset)();  // value of a fresh builder, or null
  bool required;
  bool secret;  // shown as "<redacted>" in the text form, which is for logs
};

// The addresses that an area's field rows name by index. Each table starts with a null entry,
// the index of none.
struct FieldLinks {
  const char* names;  // the wire names, each ended by a zero
  const void* const* refs;
  const TypeDesc* const* elements;
  Value (*const* presets)();
};

// A field as its record kind's table holds it: indices in place of addresses, so that the fields'
// rows, most of these tables, stay out of what the loader rewrites.
struct FieldRow {
  uint32_t name;  // offset in FieldLinks::names
  uint16_t ref;
  uint16_t element;
  uint16_t preset;
  Kind kind;
  bool required;
  bool secret;
};

// A record kind's fields, by index.
struct FieldTable {
  const FieldRow* rows;
  const FieldLinks* links;

  FieldDesc operator[](int i) const {
    const FieldRow& r = rows[i];
    return {links->names + r.name,
            {r.kind, false, links->refs[r.ref], links->elements[r.element]},
            links->presets[r.preset],
            r.required,
            r.secret};
  }
};

struct RecordDesc {
  const char* name;
  Family family;
  int fieldCount;
  FieldTable fields;
  RecordData* (*make)();  // a new, empty record object of the concrete class
};
static_assert(sizeof(RecordDesc) == 40, "a record's family and field count share one word");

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
