/*
 * Compares, hashes and prints records by walking their field values beside the field descriptors.
 * Each of the three visits the variant inside a Value and comes back to itself for lists and
 * nested records, so these count by content at every depth. Callback fields take no part in
 * equality or text and add a constant to the hash. A change to what counts as equal needs the
 * matching change in the hash, or hashed collections lose records. JSON is left to the serializer
 * registry.
 */
#include "gql/runtime/record.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <QString>

#include "gql/runtime/serializers.h"
#include "lib/graphql/printer.h"
#include "lib/graphql/transform.h"
#include "lib/text/real_text.h"

namespace vorlane::gql {

namespace {
// The low 29 bits, so 536870911 at most.
constexpr uint32_t kMask29 = (1u << 29) - 1;
// What an unset field contributes to a record's hash.
constexpr uint32_t kNullHash = 2011;
}  // namespace

NullFieldError::NullFieldError(const std::string& record, const std::string& field)
    : std::runtime_error("Tried to construct class \"" + record + "\" with null for non-nullable field \"" + field +
                         "\"."),
      record_(record),
      field_(field) {}

NestedFieldError::NestedFieldError(const std::string& record, const std::string& field, const std::string& inner)
    : std::runtime_error("Tried to build class \"" + record + "\" but nested builder for field \"" + field +
                         "\" threw: " + inner),
      record_(record),
      field_(field) {}

DeserializationError::DeserializationError(const std::string& kind, const std::string& inner)
    : std::runtime_error("Deserializing to '" + kind + "' failed due to: " + inner), kind_(kind) {}

const std::string& OperationDoc::sentText() const {
  // The flag lets threads share one const document: the first caller prints, the others wait for
  // its text. The text is kept from then on, so the document must not change after the first call.
  // If printing throws, the flag stays unset and the next call tries again.
  std::call_once(sentOnce_, [this] { sentText_ = graphql::print(graphql::addTypename(document)); });
  return sentText_;
}

namespace {

bool listsEqual(const ListPtr& a, const ListPtr& b) {
  // Identity ends the comparison before the elements are looked at, so even a list holding NaN
  // equals itself.
  if (a == b) return true;
  if (a->size() != b->size()) return false;
  for (size_t i = 0; i < a->size(); ++i)
    if (!valuesEqual((*a)[i], (*b)[i])) return false;
  return true;
}

}  // namespace

bool valuesEqual(const Value& a, const Value& b) {
  // Values of different alternatives are never equal, so integer 1 differs from real 1.0. The
  // check also guarantees that the std::get below finds the same type in b.
  if (a.v.index() != b.v.index()) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        const auto& y = std::get<T>(b.v);
        if constexpr (std::is_same_v<T, RecordPtr>) {
          return x == y || *x == *y;
        } else if constexpr (std::is_same_v<T, ListPtr>) {
          return listsEqual(x, y);
        } else if constexpr (std::is_same_v<T, OperationPtr>) {
          // Requests made from one preset share the pointer and stop here; operations read from
          // JSON have trees of their own and are compared by document and name.
          return x == y || (x->document == y->document && x->operationName == y->operationName);
        } else if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, UpdateResultPtr>) {
          // Two callbacks count as equal whatever they do, which agrees with the constant they
          // hash to.
          return true;
        } else {
          return x == y;
        }
      },
      a.v);
}

uint32_t valueHash(const Value& value) {
  return std::visit(
      [](const auto& x) -> uint32_t {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, UpdateResultPtr>) {
          return kNullHash;
        } else if constexpr (std::is_same_v<T, std::string>) {
          return textHash(x);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          return intHash(x);
        } else if constexpr (std::is_same_v<T, double>) {
          return realHash(x);
        } else if constexpr (std::is_same_v<T, bool>) {
          return boolHash(x);
        } else if constexpr (std::is_same_v<T, EnumVal>) {
          // The enumeration's name goes in with the index, so that equal positions of two
          // enumerations do not simply hash alike.
          return hashFinish(hashCombine(textHash(x.desc->name), static_cast<uint32_t>(x.index)));
        } else if constexpr (std::is_same_v<T, RecordPtr>) {
          return x->hash();
        } else if constexpr (std::is_same_v<T, ListPtr>) {
          uint32_t h = 0;
          // Each element is combined into the running hash, so [1, 2] and [2, 1] take different
          // paths; an empty list hashes as hashFinish(0).
          for (const auto& e : *x) h = hashCombine(h, valueHash(e));
          return hashFinish(h);
        } else if constexpr (std::is_same_v<T, Json>) {
          return textHash(x.dump());
        } else {
          return hashFinish(hashCombine(static_cast<uint32_t>(graphql::structuralHash(x->document)) & kMask29,
                                        textHash(x->operationName)));
        }
      },
      value.v);
}

bool RecordData::operator==(const RecordData& o) const {
  if (this == &o) return true;
  // Past this check both records have the same descriptor, so a single index is good for both
  // field vectors.
  if (desc_ != o.desc_) return false;
  for (size_t i = 0; i < fields_.size(); ++i)
    if (desc_->fields[i].type.kind != Kind::Callback && !valuesEqual(fields_[i], o.fields_[i])) return false;
  return true;
}

uint32_t RecordData::hash() const {
  // A kind without fields hashes as its name, so its records still spread by kind.
  if (fields_.empty()) return textHash(desc_->name);
  uint32_t h = 0;
  // A callback adds the same constant as an unset field, because equality ignores it: records that
  // differ only in callbacks must hash alike.
  for (int i = 0; i < desc_->fieldCount; ++i)
    h = hashCombine(h, desc_->fields[i].type.kind == Kind::Callback ? kNullHash : valueHash(fields_[i]));
  return hashFinish(h);
}

void appendValueText(std::string& out, const Value& value, int depth) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out += "null";
        } else if constexpr (std::is_same_v<T, UpdateResultPtr>) {
          out += "<function>";
        } else if constexpr (std::is_same_v<T, std::string>) {
          out += x;
        } else if constexpr (std::is_same_v<T, int64_t>) {
          out += std::to_string(x);
        } else if constexpr (std::is_same_v<T, double>) {
          out += vorlane::realText(x);
        } else if constexpr (std::is_same_v<T, bool>) {
          out += x ? "true" : "false";
        } else if constexpr (std::is_same_v<T, EnumVal>) {
          out += x.name();
        } else if constexpr (std::is_same_v<T, RecordPtr>) {
          std::string nested = x->toString();
          // Re-indent the nested text to sit one level deeper.
          std::string pad(depth, ' ');
          // The nested text is laid out as if it stood at the margin. With depth 2 its field lines
          // move from two spaces to four and its closing brace from none to two, under the name of
          // the outer field.
          for (char c : nested) {
            out += c;
            if (c == '\n') out += pad;
          }
        } else if constexpr (std::is_same_v<T, ListPtr>) {
          out += "[";
          for (size_t i = 0; i < x->size(); ++i) {
            if (i) out += ", ";
            appendValueText(out, (*x)[i], depth);
          }
          out += "]";
        } else if constexpr (std::is_same_v<T, Json>) {
          out += x.dump();
        } else {
          out += graphql::print(x->document);
        }
      },
      value.v);
}

std::string RecordData::toString() const {
  std::string out = std::string(desc_->name) + " {\n";
  for (int i = 0; i < desc_->fieldCount; ++i) {
    // Unset fields are left out, so "null" shows in a record's text only for list elements.
    if (fields_[i].isNull() || desc_->fields[i].type.kind == Kind::Callback) continue;
    const char* name = desc_->fields[i].name;
    out += "  ";
    out += std::strcmp(name, "__typename") == 0 ? "G__typename" : name;
    out += "=";
    // Only the text form hides the value; equality, hash and JSON work with the real one.
    if (desc_->fields[i].secret) out += "<redacted>";
    else appendValueText(out, fields_[i], 2);
    out += ",\n";
  }
  out += "}";
  return out;
}

Json RecordData::toJson() const { return serializers().write(*this); }

}  // namespace vorlane::gql
