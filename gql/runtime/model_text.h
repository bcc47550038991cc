#pragma once

// Text forms and hashes of the values that the hand-written request models hold: their
// text forms are log lines, their hashes key the paged feeds. The forms are the shared ones of
// lib/text, as the application's records print and hash.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gql/runtime/record.h"
#include "lib/text/text_form.h"
#include "lib/text/value_hash.h"

namespace vorlane::gql {

template <class T>
std::string valueText(const T& v) {
  return text::of(v);
}

template <class T>
uint32_t valueHashOf(const T& v) {
  return hashOf(v);
}

// "[a, b]": the elements' texts in order.
template <class E>
std::string listText(const std::vector<E>& items) {
  return text::of(items);
}

// Depends on the elements and their order.
template <class E>
uint32_t listHash(const std::vector<E>& items) {
  return hashOf(items);
}

// An absent value prints as "null".
template <class T>
std::string optText(const std::optional<T>& v) {
  return text::of(v);
}

// A request id that was not given is empty and prints as "null".
inline std::string idText(const std::string& id) { return id.empty() ? "null" : id; }

// An absent value hashes as 0.
template <class T>
uint32_t optHash(const std::optional<T>& v) {
  return hashOf(v);
}

}  // namespace vorlane::gql
