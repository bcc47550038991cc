#pragma once

// Small state unions whose variants list their fields once, in order, with `fields()` (a tuple of
// `unionField(name, member)`); text form, hash and equality follow from it.
// "Union.variant(field: value, ...)", an absent value reading "null".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/utils/instant.h"
#include "app/utils/tagged_union.h"
#include "app/utils/text_form.h"
#include "lib/text/value_hash.h"

namespace vorlane {

template <class T>
struct UnionField {
  std::string_view name;
  const T& value;
};
template <class T>
UnionField<T> unionField(std::string_view name, const T& value) {
  return {name, value};
}

inline std::uint32_t fieldHashOf(const Instant& v) { return intHash(v.micros()); }
template <class T>
std::uint32_t fieldHashOf(const T& v) {
  return hashOf(v);
}
template <class T>
std::uint32_t fieldHashOf(const std::optional<T>& v) {
  return v ? fieldHashOf(*v) : 0;
}

template <class A>
auto unionFieldsOf(const A& a) {
  if constexpr (requires { a.fields(); }) {
    return a.fields();
  } else {
    return std::tuple<>{};
  }
}

// Text form of a record with its fields: `name(field: value, ...)`.
template <class A>
std::string fieldsText(std::string_view name, const A& a) {
  text::TextForm form(name);
  std::apply([&](const auto&... f) { (form.field(f.name, f.value), ...); }, unionFieldsOf(a));
  return form.str();
}

template <class A>
std::uint32_t fieldsHash(std::uint32_t seed, const A& a) {
  std::uint32_t h = seed;
  std::apply([&](const auto&... f) { ((h = hashCombine(h, fieldHashOf(f.value))), ...); }, unionFieldsOf(a));
  return hashFinish(h);
}

// `Self::kName` names the union, each alternative's `kName` its variant.
template <class Self, class... Alts>
class FieldUnion : public TaggedUnion<Alts...> {
 public:
  using TaggedUnion<Alts...>::TaggedUnion;

  std::string toString() const {
    return this->value_.visit([](const auto& a) {
      return fieldsText(std::string(Self::kName) + "." + std::remove_cvref_t<decltype(a)>::kName, a);
    });
  }
  std::uint32_t hash() const {
    return this->value_.visit(
        [this](const auto& a) { return fieldsHash(intHash(static_cast<std::int64_t>(this->index())), a); });
  }
  friend bool operator==(const Self& a, const Self& b) { return a.value_ == b.value_; }
};

}  // namespace vorlane
