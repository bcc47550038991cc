#pragma once

// Text forms and hashes of the values that the hand-written request models hold: their
// text forms are log lines, their hashes key the paged feeds.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "gql/runtime/record.h"

namespace vorlane::gql {

template <class T>
struct IsVector : std::false_type {};
template <class E>
struct IsVector<std::vector<E>> : std::true_type {};

template <class T>
std::string valueText(const T& v) {
  if constexpr (std::is_same_v<T, std::string>) return v;
  else if constexpr (std::is_same_v<T, bool>) return v ? "true" : "false";
  else if constexpr (std::is_integral_v<T>) return std::to_string(v);
  else return v.toString();
}

template <class T>
uint32_t valueHashOf(const T& v) {
  if constexpr (std::is_same_v<T, std::string>) return textHash(v);
  else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int64_t>) return valueHash(Value(v));
  else return v.hash();
}

// "[a, b]": the elements' texts in order.
template <class E>
std::string listText(const std::vector<E>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + valueText(items[i]);
  return out + "]";
}

// Depends on the elements and their order.
template <class E>
uint32_t listHash(const std::vector<E>& items) {
  uint32_t h = 0;
  for (const auto& e : items) h = hashCombine(h, valueHashOf(e));
  return hashFinish(h);
}

// An absent value prints as "null".
template <class T>
std::string optText(const std::optional<T>& v) {
  if (!v) return "null";
  if constexpr (IsVector<T>::value) return listText(*v);
  else return valueText(*v);
}

// A request id that was not given is empty and prints as "null".
inline std::string idText(const std::string& id) { return id.empty() ? "null" : id; }

template <class T>
uint32_t optHash(const std::optional<T>& v) {
  if (!v) return 0;
  if constexpr (IsVector<T>::value) return listHash(*v);
  else return valueHashOf(*v);
}

}  // namespace vorlane::gql
