#pragma once

// Small state unions whose variants name themselves (`kName`) and list their fields once, in order,
// with `fields()` (a tuple of `unionField(name, member)`); text form, hash, equality and the
// variant's name follow from it. "Union.variant(field: value, ...)", an absent value reading
// "null". The hashes are the run's own (holders compare states with them), never stored.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/utils/instant.h"
#include "app/utils/tagged_union.h"
#include "app/utils/text_form.h"
#include "lib/text/value_hash.h"

namespace vorlane {

// `show`, when given, is what the text form prints for the value (a local time, a count, a
// redaction); the hash always takes the value itself.
template <class T, class Show = std::nullptr_t>
struct UnionField {
  std::string_view name;
  const T& value;
  Show show{};
};
template <class T>
UnionField<T> unionField(std::string_view name, const T& value) {
  return {name, value};
}
template <class T, class Show>
UnionField<T, Show> unionField(std::string_view name, const T& value, Show show) {
  return {name, value, std::move(show)};
}
// A token that must not reach logs: the text form says only whether it is set.
inline auto unionSecret(std::string_view name, const std::string& value) {
  return unionField(name, value, [](const std::string& v) { return std::string(v.empty() ? "null" : "<redacted>"); });
}
// An instant shown in local time.
inline auto unionLocalTime(std::string_view name, const Instant& value) {
  return unionField(name, value, [](const Instant& v) { return v.toLocalText(); });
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
template <class T>
std::uint32_t fieldHashOf(const std::vector<T>& v) {
  std::uint32_t h = 0;
  for (const auto& e : v) h = hashCombine(h, fieldHashOf(e));
  return hashFinish(h);
}

template <class A>
auto unionFieldsOf(const A& a) {
  if constexpr (requires { a.fields(); }) {
    return a.fields();
  } else {
    return std::tuple<>{};
  }
}

template <class T, class Show>
decltype(auto) shownValue(const UnionField<T, Show>& f) {
  if constexpr (std::is_same_v<Show, std::nullptr_t>) return (f.value);
  else return std::invoke(f.show, f.value);
}

// Text form of a record with its fields: `name(field: value, ...)`.
template <class A>
std::string fieldsText(std::string_view name, const A& a) {
  text::TextForm form(name);
  std::apply([&](const auto&... f) { (form.field(f.name, shownValue(f)), ...); }, unionFieldsOf(a));
  return form.str();
}

template <class A>
std::uint32_t fieldsHash(std::uint32_t seed, const A& a) {
  std::uint32_t h = seed;
  std::apply([&](const auto&... f) { ((h = hashCombine(h, fieldHashOf(f.value))), ...); }, unionFieldsOf(a));
  return hashFinish(h);
}

// The same over a union's storage, for unions on another base: `Self::kName` names the union,
// each alternative's `kName` its variant.
template <class Self, class Storage>
std::string fieldUnionText(const Storage& value) {
  return value.visit([](const auto& a) {
    return fieldsText(std::string(Self::kName) + "." + std::remove_cvref_t<decltype(a)>::kName, a);
  });
}
template <class Storage>
std::uint32_t fieldUnionHash(const Storage& value) {
  return value.visit(
      [&value](const auto& a) { return fieldsHash(intHash(static_cast<std::int64_t>(value.index())), a); });
}
template <class Storage>
std::string_view fieldUnionVariantName(const Storage& value) {
  return value.visit([](const auto& a) -> std::string_view { return std::remove_cvref_t<decltype(a)>::kName; });
}

template <class Self, class... Alts>
class FieldUnion : public TaggedUnion<Alts...> {
 public:
  using TaggedUnion<Alts...>::TaggedUnion;

  std::string toString() const { return fieldUnionText<Self>(this->value_); }
  std::uint32_t hash() const { return fieldUnionHash(this->value_); }
  // The variant's own name, as the text form shows it.
  std::string_view variantName() const { return fieldUnionVariantName(this->value_); }
  friend bool operator==(const Self& a, const Self& b) { return a.value_ == b.value_; }
};

}  // namespace vorlane
