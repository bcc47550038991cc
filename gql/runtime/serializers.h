#pragma once

// The one registry that turns every generated record into JSON and back.

#include <string>
#include <string_view>
#include <unordered_map>

#include "gql/runtime/record.h"

namespace vorlane::gql {

// One entry: a record kind, an enumeration or a union field.
struct Serializer {
  const char* wireName;
  const RecordDesc* record = nullptr;
  const EnumDesc* enumeration = nullptr;
  const UnionDesc* unionField = nullptr;
};

// The generated tables of one API area.
struct AreaTables {
  const RecordDesc* const* records;
  int recordCount;
  const EnumDesc* const* enums;
  int enumCount;
  const UnionDesc* const* unions;
  int unionCount;
  const ListMakerDesc* listMakers;
  int listMakerCount;
};

// A list kind: the element type and whether elements may be null, plus the nullability of the
// list itself, under which a maker is registered once as declared and once flipped.
struct ListKind {
  Kind kind;
  const void* ref;
  bool elementNullable;
  bool nullable;
  bool operator==(const ListKind&) const = default;
};
struct ListKindHash {
  std::size_t operator()(const ListKind& k) const {
    return std::hash<const void*>()(k.ref) ^ (std::size_t(k.kind) << 2) ^ (std::size_t(k.elementNullable) << 1) ^
           std::size_t(k.nullable);
  }
};

// "[GFoo!]": the list kind's name in errors and listings.
std::string listKindName(const TypeDesc& element);

class Serializers {
 public:
  Serializers();

  const Serializer* forWireName(std::string_view name) const;
  const Serializer* forKind(const void* descriptor) const;
  template <class T>
  const Serializer* forKind() const {
    return forKind(&T::descriptor());
  }
  std::size_t size() const { return byWireName_.size(); }

  // The empty-list maker of a list field's type; either nullability of the list finds it.
  const ListMakerDesc* listMaker(const TypeDesc& element, bool nullable) const;
  std::size_t listMakerCount() const { return listMakerCount_; }
  // Distinct list kinds (element type and its nullability) that have a maker.
  std::size_t listKindCount() const { return listMakers_.size() / 2; }

  Json write(const RecordData& record) const;
  // The built record, or a DeserializationError naming the kind.
  RecordPtr read(const RecordDesc& kind, const Json& json) const;
  Json writeValue(const TypeDesc& type, const Value& value) const;
  Value readValue(const TypeDesc& type, const Json& json) const;

 private:
  void add(Serializer s, const void* descriptor);
  void addListMaker(const ListMakerDesc* maker);
  // The maker for reading or writing a list, or NoSerializerError naming the list kind.
  const ListMakerDesc& requireListMaker(const TypeDesc& element) const;
  RecordPtr readUnwrapped(const RecordDesc& kind, const Json& json) const;
  Value readValueUnwrapped(const TypeDesc& type, const Json& json) const;

  std::unordered_map<std::string_view, Serializer> byWireName_;
  std::unordered_map<const void*, const Serializer*> byKind_;
  std::unordered_map<ListKind, const ListMakerDesc*, ListKindHash> listMakers_;
  std::size_t listMakerCount_ = 0;
};

// Built on first use, unchanged afterwards.
const Serializers& serializers();

// The enumeration value of a wire text; ArgumentError (message: the text) when none.
int enumIndex(const EnumDesc& e, std::string_view text);

// Provided by the generated code: every area's tables.
extern const AreaTables* const kAreaTables[];
extern const int kAreaTableCount;

// Adds generated tables that are not in kAreaTables; only before the registry is first used.
void registerArea(const AreaTables* tables);

// Request members shared by every operation request.
extern const EnumDesc kFetchPolicy;

}  // namespace vorlane::gql
