#pragma once

// Base of the application's own tagged unions: a std::variant of small variant records with value
// equality and a match that needs one arm per variant.

#include <concepts>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

namespace vorlane {

template <typename... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <typename... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

template <typename... Alts>
class TaggedUnion {
 public:
  using Variant = std::variant<Alts...>;

  template <typename T>
    requires(std::same_as<std::remove_cvref_t<T>, Alts> || ...)
  TaggedUnion(T&& alt) : value_(std::forward<T>(alt)) {}

  const Variant& variant() const { return value_; }
  std::size_t index() const { return value_.index(); }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(value_);
  }
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&value_);
  }

  // One arm per variant, each taking the variant record.
  template <typename... Fs>
  decltype(auto) match(Fs&&... arms) const {
    return std::visit(Overloaded{std::forward<Fs>(arms)...}, value_);
  }
  // Arms for some variants; `fallback` (called without arguments) serves the others.
  template <typename Fallback, typename... Fs>
  decltype(auto) matchOr(Fallback&& fallback, Fs&&... arms) const {
    return std::visit(Overloaded{std::forward<Fs>(arms)..., [&fallback](const auto&) { return fallback(); }}, value_);
  }

  friend bool operator==(const TaggedUnion&, const TaggedUnion&) = default;

 protected:
  Variant value_;
};

}  // namespace vorlane
