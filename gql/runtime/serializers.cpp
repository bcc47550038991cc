/*
 * Converts records to and from JSON by walking their descriptors, with no code per kind. The
 * registry is filled once, from the built-in area tables and those registered before its first
 * use, and decides which kinds and list types can be handled. Writing alternates between write and
 * writeValue as records nest. Reading goes from read through readUnwrapped to readValue for each
 * known field, and a DynBuilder assembles the record. On the way out of a failed read, the levels
 * add their type names, so the message shows the path to the bad value.
 */
#include "gql/runtime/serializers.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#include <QLoggingCategory>

#include "gql/runtime/builder.h"
#include "gql/runtime/record_base.h"
#include "lib/graphql/parser.h"
#include "lib/graphql/printer.h"

Q_LOGGING_CATEGORY(lcGqlRecords, "vorlane.gql")

namespace vorlane::gql {

namespace {
const char* const kFetchPolicyValues[] = {"CacheFirst", "CacheAndNetwork", "NetworkOnly", "CacheOnly", "NoCache"};
}  // namespace

// The count must match the array's length, because enumIndex runs up to it.
const EnumDesc kFetchPolicy{"FetchPolicy", kFetchPolicyValues, 5};

// Compares lengths before bytes, so a variant "User" does not match "UserList" and memcmp stays
// inside both texts. A name that no variant has, an empty one included, selects the base kind.
const RecordDesc* UnionDesc::lookup(const char* typeName, std::size_t length) const {
  for (int i = 0; i < variantCount; ++i)
    if (std::strlen(variants[i].typeName) == length && std::memcmp(variants[i].typeName, typeName, length) == 0)
      return variants[i].record;
  return base;
}

// Matching is exact, case included. An unknown text has no fallback value: it is logged and then
// thrown as the error's message.
int enumIndex(const EnumDesc& e, std::string_view text) {
  for (int i = 0; i < e.count; ++i)
    if (text == e.values[i]) return i;
  qCWarning(lcGqlRecords).noquote() << QStringLiteral("Unknown value \"%1\" for enumeration %2")
                                           .arg(QString::fromUtf8(text.data(), qsizetype(text.size())),
                                                QString::fromLatin1(e.name));
  throw ArgumentError(std::string(text));
}

// Every request of one document constant shares one parsed tree, so that comparing two of them
// stops at identity.
OperationPtr makeOperation(const char* documentText, const char* operationName) {
  static std::mutex mutex;
  // The key holds the address of the text, not its characters, so the same text at two addresses
  // is parsed twice. Callers must pass constants that live on: a reused buffer would bring back
  // the document parsed from its earlier content.
  static std::map<std::pair<const char*, std::string>, OperationPtr> made;
  std::lock_guard lock(mutex);
  auto& op = made[{documentText, operationName}];
  // The entry is filled only after parsing succeeds. If parse throws, it stays null and the next
  // call parses again.
  if (!op) {
    auto fresh = std::make_shared<OperationDoc>();
    fresh->document = graphql::parse(documentText);
    fresh->operationName = operationName;
    op = std::move(fresh);
  }
  return op;
}

namespace {
std::vector<const AreaTables*>& extraAreas() {
  // A static inside a function exists from its first use, so areas can register while other
  // sources are still being initialized, in whatever order that happens.
  static std::vector<const AreaTables*> areas;
  return areas;
}
}  // namespace

// Takes no lock, and the list is read only when a registry is constructed, so an area added after
// the first call of serializers() does not reach the shared one.
void registerArea(const AreaTables* tables) { extraAreas().push_back(tables); }

Serializers::Serializers() {
  add(Serializer{kFetchPolicy.name, nullptr, &kFetchPolicy, nullptr}, &kFetchPolicy);
  // Built-in areas come before the registered ones. Since add replaces by wire name, the later
  // area wins when two use the same name.
  std::vector<const AreaTables*> areas(kAreaTables, kAreaTables + kAreaTableCount);
  areas.insert(areas.end(), extraAreas().begin(), extraAreas().end());
  for (const AreaTables* area : areas) {
    const AreaTables& t = *area;
    for (int i = 0; i < t.recordCount; ++i)
      add(Serializer{t.records[i]->name, t.records[i], nullptr, nullptr}, t.records[i]);
    for (int i = 0; i < t.enumCount; ++i) add(Serializer{t.enums[i]->name, nullptr, t.enums[i], nullptr}, t.enums[i]);
    for (int i = 0; i < t.unionCount; ++i)
      add(Serializer{t.unions[i]->name, nullptr, nullptr, t.unions[i]}, t.unions[i]);
    // The registry keeps pointers into the tables, so these must outlive it.
    for (int i = 0; i < t.listMakerCount; ++i) addListMaker(&t.listMakers[i]);
  }
}

void Serializers::addListMaker(const ListMakerDesc* maker) {
  const TypeDesc& e = *maker->element;
  // One maker fills two keys, for the nullable and the non-null list of its element type, while
  // the count below rises by one. A later maker for the same element type replaces both.
  for (bool nullable : {maker->nullable, !maker->nullable})
    listMakers_[ListKind{e.kind, e.ref, e.nullable, nullable}] = maker;
  ++listMakerCount_;
}

const ListMakerDesc* Serializers::listMaker(const TypeDesc& element, bool nullable) const {
  auto it = listMakers_.find(ListKind{element.kind, element.ref, element.nullable, nullable});
  return it == listMakers_.end() ? nullptr : it->second;
}

const ListMakerDesc& Serializers::requireListMaker(const TypeDesc& element) const {
  // Makers answer for both nullabilities of a list, so a reader need not know the field's.
  const ListMakerDesc* m = listMaker(element, false);
  if (!m) throw NoSerializerError("No list maker for '" + listKindName(element) + "'");
  return *m;
}

namespace {
// The name a value of this type is read under, in listings and deserialization errors.
std::string typeName(const TypeDesc& type) {
  switch (type.kind) {
    case Kind::Text:
      return "String";
    case Kind::Int:
      return "Int";
    case Kind::Real:
      return "Float";
    case Kind::Bool:
      return "Boolean";
    case Kind::Enum:
      return type.enumDesc()->name;
    case Kind::Record:
      return type.recordDesc()->name;
    case Kind::Union:
      return type.unionDesc()->name;
    case Kind::List:
      return listKindName(*type.element);
    case Kind::JsonObject:
      return "JsonObject";
    case Kind::Operation:
      return "Operation";
    case Kind::Document:
    case Kind::Callback:
      break;
  }
  return "?";
}
}  // namespace

// The mark belongs to the element: non-null Int gives "[Int!]", nullable Int gives "[Int]", and a
// list of non-null lists of non-null Int gives "[[Int!]!]".
std::string listKindName(const TypeDesc& element) { return "[" + typeName(element) + (element.nullable ? "]" : "!]"); }

void Serializers::add(Serializer s, const void* descriptor) {
  // The second map points into the first, so the first must keep its elements in place as it
  // grows. A repeated wire name overwrites the entry where it stands, and a descriptor added
  // earlier under that name then leads to the newer serializer.
  auto [it, inserted] = byWireName_.emplace(s.wireName, s);
  if (!inserted) it->second = s;
  byKind_[descriptor] = &it->second;
}

const Serializer* Serializers::forWireName(std::string_view name) const {
  auto it = byWireName_.find(name);
  return it == byWireName_.end() ? nullptr : &it->second;
}

const Serializer* Serializers::forKind(const void* descriptor) const {
  auto it = byKind_.find(descriptor);
  return it == byKind_.end() ? nullptr : it->second;
}

const Serializers& serializers() {
  // Built on the first call, which the language makes safe between threads, and const afterwards,
  // so lookups need no lock.
  static const Serializers registry;
  return registry;
}

namespace {

std::string jsonKindName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a real number";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

[[noreturn]] void typeError(const char* expected, const Json& j) {
  // Puts the whole offending value in the message, as in: Expected a boolean, found an integer: 1.
  // It never returns, so readers can end with it.
  throw JsonTypeError(std::string("Expected ") + expected + ", found " + jsonKindName(j) + ": " + j.dump());
}

Json writeReal(double d) {
  // JSON has no number for NaN or the infinities, so they travel as texts that readReal turns
  // back.
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "INF" : "-INF";
  return d;
}

double readReal(const Json& j) {
  // Integers are accepted too, so 3 reads as 3.0. Of texts only the three special ones pass; "1.5"
  // is a type error.
  if (j.is_number()) return j.get<double>();
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (s == "INF") return std::numeric_limits<double>::infinity();
    if (s == "-INF") return -std::numeric_limits<double>::infinity();
  }
  typeError("a number", j);
}

int64_t readInt(const Json& j) {
  // Unsigned counts as integer too: test it first, so that a value past the 64-bit signed
  // range fails instead of wrapping to a negative number.
  if (j.is_number_unsigned()) {
    auto u = j.get<uint64_t>();
    // 9223372036854775807 still passes; 9223372036854775808 falls through to the type error.
    if (u <= uint64_t(std::numeric_limits<int64_t>::max())) return int64_t(u);
  } else if (j.is_number_integer()) {
    return j.get<int64_t>();
  }
  typeError("an integer", j);
}

const Serializer& require(const Serializers& r, const void* descriptor, const char* name) {
  const Serializer* s = r.forKind(descriptor);
  if (!s) throw NoSerializerError(std::string("No serializer for '") + name + "'");
  return *s;
}

}  // namespace

Json Serializers::write(const RecordData& record) const {
  const RecordDesc& d = record.desc();
  // Called for its check alone: a kind that is not registered fails here, before anything is
  // written.
  require(*this, &d, d.name);
  // A scalar kind is written as the bare text of its first field, without an object around it.
  if (d.family == Family::Scalar) return std::get<std::string>(record.fields()[0].v);
  Json out = Json::object();
  // Required fields first, then the optional ones that are set, each in field order.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < d.fieldCount; ++i) {
      const FieldDesc& f = d.fields[i];
      const Value& v = record.fields()[i];
      if (f.required != (pass == 0)) continue;
      // Only optional fields are dropped when null; a null required field is written as null.
      if ((!f.required && v.isNull()) || f.type.kind == Kind::Callback) continue;
      out[f.name] = writeValue(f.type, v);
    }
  }
  return out;
}

Json Serializers::writeValue(const TypeDesc& type, const Value& value) const {
  if (value.isNull()) return nullptr;
  switch (type.kind) {
    case Kind::Text:
      return std::get<std::string>(value.v);
    case Kind::Int:
      return std::get<int64_t>(value.v);
    case Kind::Real:
      return writeReal(std::get<double>(value.v));
    case Kind::Bool:
      return std::get<bool>(value.v);
    case Kind::Enum:
      return std::get<EnumVal>(value.v).name();
    case Kind::Record:
      return write(*std::get<RecordPtr>(value.v));
    case Kind::Union: {
      // A kind is written only under the type names that select it.
      const RecordData& r = *std::get<RecordPtr>(value.v);
      const UnionDesc& u = *type.unionDesc();
      // A record in a union must hold its type name as text in field 0.
      const auto& typeName = std::get<std::string>(r.fields()[0].v);
      const RecordDesc* kind = u.lookup(typeName.c_str(), typeName.size());
      // Reading chooses the kind from the type name alone, so a record whose name selects another
      // kind would come back as that kind. Such a record is refused.
      if (kind != &r.desc())
        throw JsonTypeError(std::string("A value of '") + r.desc().name + "' cannot be written as '" + kind->name +
                            "' under the type name \"" + typeName + "\"");
      return write(r);
    }
    case Kind::List: {
      // Comes before the elements, so a list type without a maker fails even when the list is
      // empty.
      requireListMaker(*type.element);
      Json arr = Json::array();
      for (const auto& e : *std::get<ListPtr>(value.v)) arr.push_back(writeValue(*type.element, e));
      return arr;
    }
    case Kind::JsonObject:
      return std::get<Json>(value.v);
    case Kind::Operation: {
      const auto& op = *std::get<OperationPtr>(value.v);
      // Prints the document as it was parsed, without the `__typename` selections that sentText
      // adds.
      Json o = {{"document", graphql::print(op.document)}};
      if (!op.operationName.empty()) o["operationName"] = op.operationName;
      return o;
    }
    case Kind::Document:
    case Kind::Callback:
      break;
  }
  throw NoSerializerError("No serializer for 'DocumentNode'");
}

Value Serializers::readValue(const TypeDesc& type, const Json& j) const {
  // Records and unions wrap their own failures; every other value read wraps once, under its type.
  if (type.kind == Kind::Record || type.kind == Kind::Union) return readValueUnwrapped(type, j);
  try {
    return readValueUnwrapped(type, j);
  } catch (const NoSerializerError&) {
    // A missing registration gets no value type's name here, though an enclosing record or union
    // still wraps it.
    throw;
  } catch (const std::exception& e) {
    // For a record kind User whose Int field holds "x", the message becomes: Deserializing to
    // 'User' failed due to: Deserializing to 'Int' failed due to: Expected an integer, found a
    // string: "x".
    throw DeserializationError(typeName(type), e.what());
  }
}

Value Serializers::readValueUnwrapped(const TypeDesc& type, const Json& j) const {
  switch (type.kind) {
    case Kind::Text:
      if (!j.is_string()) typeError("a string", j);
      return j.get<std::string>();
    case Kind::Int:
      return readInt(j);
    case Kind::Real:
      return readReal(j);
    case Kind::Bool:
      if (!j.is_boolean()) typeError("a boolean", j);
      return j.get<bool>();
    case Kind::Enum:
      if (!j.is_string()) typeError("a string", j);
      return EnumVal{type.enumDesc(), enumIndex(*type.enumDesc(), j.get_ref<const std::string&>())};
    case Kind::Record:
      return read(*type.recordDesc(), j);
    case Kind::Union: {
      const UnionDesc& u = *type.unionDesc();
      require(*this, &u, u.name);
      if (!j.is_object()) typeError("an object", j);
      std::string typeName;
      // A missing or null type name is no error: it leaves the name empty for lookup to settle. A
      // name that is not text is an error.
      if (auto it = j.find("__typename"); it != j.end() && !it->is_null()) {
        if (!it->is_string()) typeError("a string", *it);
        typeName = it->get<std::string>();
      }
      const RecordDesc* variant = u.lookup(typeName.c_str(), typeName.size());
      try {
        // Uses the unwrapped read so that the failure is wrapped once, under the union's name, and
        // not also under the variant's.
        return readUnwrapped(*variant, j);
      } catch (const std::exception& e) {
        throw DeserializationError(u.name, e.what());
      }
    }
    case Kind::List: {
      requireListMaker(*type.element);
      if (!j.is_array()) typeError("an array", j);
      List items;
      items.reserve(j.size());
      for (const auto& e : j) {
        // Nulls are settled here because the readers of single values reject them. A nullable
        // element keeps its place as a null Value, so positions are preserved.
        if (e.is_null()) {
          if (!type.element->nullable) throw JsonTypeError("A list of non-null elements holds null");
          items.emplace_back();
        } else {
          items.push_back(readValue(*type.element, e));
        }
      }
      return ListPtr(std::make_shared<const List>(std::move(items)));
    }
    case Kind::JsonObject:
      if (!j.is_object()) typeError("an object", j);
      return j;
    case Kind::Operation: {
      if (!j.is_object()) typeError("an object", j);
      auto doc = j.find("document");
      // A missing document is reported as null, the value of a default Json.
      if (doc == j.end() || !doc->is_string()) typeError("a document text", doc == j.end() ? Json() : *doc);
      auto op = std::make_shared<OperationDoc>();
      // Parses a new tree for each read and does not go through makeOperation's shared ones.
      op->document = graphql::parse(doc->get_ref<const std::string&>());
      if (auto name = j.find("operationName"); name != j.end() && !name->is_null()) {
        if (!name->is_string()) typeError("a string", *name);
        op->operationName = name->get<std::string>();
      }
      return OperationPtr(std::move(op));
    }
    case Kind::Document:
    case Kind::Callback:
      break;
  }
  throw NoSerializerError("No serializer for 'DocumentNode'");
}

RecordPtr Serializers::read(const RecordDesc& kind, const Json& json) const {
  try {
    return readUnwrapped(kind, json);
  } catch (const std::exception& e) {
    throw DeserializationError(kind.name, e.what());
  }
}

RecordPtr Serializers::readUnwrapped(const RecordDesc& kind, const Json& json) const {
  require(*this, &kind, kind.name);
  DynBuilder b(&kind);
  if (kind.family == Family::Scalar) {
    if (!json.is_string()) typeError("a string", json);
    // The text becomes field 0, the same field that write takes it from.
    b.set(0, json.get<std::string>());
    return b.build();
  }
  if (!json.is_object()) typeError("an object", json);
  for (const auto& [key, value] : json.items()) {
    // A null counts as absent, so a required field given as null is left unset and is caught by
    // build.
    if (value.is_null()) continue;
    // A key that matches no field falls out of this loop unused, so extra keys in the JSON are
    // ignored.
    for (int i = 0; i < kind.fieldCount; ++i) {
      const FieldDesc& f = kind.fields[i];
      if (key != f.name) continue;
      if (f.type.kind == Kind::Callback) break;  // never read from JSON
      Value v = readValue(f.type, value);
      // Nested records and lists enter the builder as builders of their own, seeded with what was
      // read. A union value takes the last branch and is set as a finished record.
      if (f.type.kind == Kind::Record) {
        b.setNested(i, std::make_shared<DynBuilder>(std::get<RecordPtr>(v.v)));
      } else if (f.type.kind == Kind::List) {
        b.setList(i, std::make_shared<DynList>(f.type.element, std::get<ListPtr>(v.v)));
      } else {
        b.set(i, std::move(v));
      }
      break;
    }
  }
  return b.build();
}

}  // namespace vorlane::gql
