#pragma once

// Text forms of records: the record's name, then each field in parentheses as "name: value",
// separated by ", "; a variant without fields ends in "()". Shared by the API records' request
// models and the application's records, so that both print values alike.

#include <concepts>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/text/real_text.h"

namespace vorlane::text {

// The text of a value type this library does not know: specialise with a static
// `std::string print(const T&)`, before the first text of that type is asked for.
template <typename T>
struct Printer {};

template <typename T>
concept HasPrinter = requires(const T& t) {
  { Printer<T>::print(t) } -> std::convertible_to<std::string>;
};

template <typename T>
concept HasToString = requires(const T& t) {
  { t.toString() } -> std::convertible_to<std::string>;
};

inline std::string of(const std::string& v) { return v; }
inline std::string of(std::string_view v) { return std::string(v); }
inline std::string of(const char* v) { return v; }
inline std::string of(bool v) { return v ? "true" : "false"; }
template <std::integral T>
requires(!std::same_as<T, bool>) std::string of(T v) { return std::to_string(v); }
// Reals always show a fraction (5.0), as the service's own texts do.
inline std::string of(double v) { return realText(v); }

template <HasPrinter T>
std::string of(const T& v) {
  return Printer<T>::print(v);
}
template <HasToString T>
std::string of(const T& v) {
  return v.toString();
}

// Declared first so that each can hold the others (an optional list, a list of lists).
template <typename T>
std::string of(const std::optional<T>& v);
template <typename T>
std::string of(const std::vector<T>& v);
template <typename K, typename V>
std::string of(const std::map<K, V>& v);
template <typename T>
std::string of(const std::set<T>& v);
template <typename A, typename B>
std::string of(const std::pair<A, B>& v);

template <typename T>
std::string of(const std::optional<T>& v) {
  return v ? of(*v) : std::string("null");
}

template <typename T>
std::string of(const std::vector<T>& v) {
  std::string out = "[";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out += ", ";
    out += of(v[i]);
  }
  return out + "]";
}

template <typename K, typename V>
std::string of(const std::map<K, V>& v) {
  std::string out = "{";
  bool first = true;
  for (const auto& [k, val] : v) {
    if (!first) out += ", ";
    first = false;
    out += of(k) + ": " + of(val);
  }
  return out + "}";
}

template <typename T>
std::string of(const std::set<T>& v) {
  std::string out = "{";
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it != v.begin()) out += ", ";
    out += of(*it);
  }
  return out + "}";
}

template <typename A, typename B>
std::string of(const std::pair<A, B>& v) {
  return "(" + of(v.first) + ", " + of(v.second) + ")";
}

class TextForm {
 public:
  explicit TextForm(std::string_view name) : out_(name) { out_ += '('; }

  template <typename T>
  TextForm& field(std::string_view name, const T& value) {
    if (!first_) out_ += ", ";
    first_ = false;
    out_ += name;
    out_ += ": ";
    out_ += of(value);
    return *this;
  }
  // A field whose value must not reach logs: only whether it is set is shown.
  TextForm& secret(std::string_view name, bool isSet) {
    return field(name, std::string(isSet ? "<redacted>" : "null"));
  }

  std::string str() const { return out_ + ')'; }

 private:
  std::string out_;
  bool first_ = true;
};

}  // namespace vorlane::text
