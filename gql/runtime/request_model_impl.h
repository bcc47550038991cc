/*
 * Derives a model's equality, hash and text from the one tuple its fieldList returns, so a field
 * listed there counts in all three and a field left out counts in none. The helpers choose by
 * type: shared records are compared, hashed and printed by content, and other values use their own
 * equality and the forms of model_text.h.
 */
#pragma once

// The members of RequestModel, for the source of each model, which instantiates them once:
//   template class RequestModel<TakeFeedRequest>;

#include <memory>
#include <utility>

#include "gql/runtime/model_text.h"
#include "gql/runtime/request_model.h"
#include "gql/runtime/typed.h"

namespace vorlane::gql {

template <class T>
struct IsSharedRecord : std::false_type {};
// Matches only pointers to const. A shared_ptr to a non-const type would fall to plain ==, which
// compares addresses.
template <class R>
struct IsSharedRecord<std::shared_ptr<const R>> : std::true_type {};

// A shared record compares by value; both absent is equal.
template <class T>
bool modelValueEqual(const T& a, const T& b) {
  if constexpr (IsSharedRecord<T>::value) return a == b || (a && b && *a == *b);
  else return a == b;
}

template <class T>
uint32_t modelValueHash(const T& v) {
  // An absent record hashes as 0, in line with two absent ones being equal.
  if constexpr (IsSharedRecord<T>::value) return v ? v->hash() : 0;
  else return valueHashOf(v);
}

template <class T>
std::string modelFieldText(const ModelField<T>& f) {
  if constexpr (IsSharedRecord<T>::value) return f.value ? f.value->toString() : "null";
  else if constexpr (std::is_same_v<T, std::string>) return f.emptyIsNull ? idText(f.value) : f.value;
  else return valueText(f.value);
}

template <class M>
bool RequestModel<M>::operator==(const RequestModel& o) const {
  const auto mine = static_cast<const M&>(*this).fieldList();
  const auto theirs = static_cast<const M&>(o).fieldList();
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    // The fold goes through the fields in list order and stops at the first difference.
    return (modelValueEqual(std::get<I>(mine).value, std::get<I>(theirs).value) && ...);
  }
  (std::make_index_sequence<std::tuple_size_v<decltype(mine)>>());
}

template <class M>
std::size_t RequestModel<M>::hash() const {
  uint32_t h = textHash(M::kModelName);
  std::apply([&](const auto&... f) { ((h = hashCombine(h, modelValueHash(f.value))), ...); },
             static_cast<const M&>(*this).fieldList());
  return hashFinish(h);
}

template <class M>
std::string RequestModel<M>::toString() const {
  std::string out = std::string(M::kModelName) + "(";
  // Empty for the first field only, which gives "Name(a: 1, b: 2)".
  const char* separator = "";
  auto add = [&](const auto& f) {
    out += separator + std::string(f.name) + ": " + modelFieldText(f);
    separator = ", ";
  };
  std::apply([&](const auto&... f) { (add(f), ...); }, static_cast<const M&>(*this).fieldList());
  return out + ")";
}

}  // namespace vorlane::gql
