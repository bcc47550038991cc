#pragma once

// Base of the application's own tagged unions: one of several small variant records with value
// equality and a match that needs one arm per variant.
//
// The records are kept in `UnionStorage` rather than std::variant: std::variant's layered bases,
// traits and visit tables cost every file that names a union or copies a record holding one
// several megabytes of compiler memory, and most files do. The storage is plain: an index and the
// bytes of the alternative, folds over the alternatives for copying and comparing, and an if-chain
// for visits. A change of alternative builds the new one before it drops the old, so a value is
// never left without one.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace vorlane {

template <typename... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <typename... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

namespace union_detail {

template <std::size_t I, typename T, typename... Ts>
struct At {
  using type = typename At<I - 1, Ts...>::type;
};
template <typename T, typename... Ts>
struct At<0, T, Ts...> {
  using type = T;
};

// The position of A among Ts; their count when A is none of them.
template <typename A, typename... Ts>
constexpr std::size_t indexOf() {
  std::size_t i = 0;
  (void)((std::is_same_v<A, Ts> ? false : (++i, true)) && ...);
  return i;
}

}  // namespace union_detail

template <typename... Alts>
class UnionStorage {
  static_assert(sizeof...(Alts) > 0 && sizeof...(Alts) < 256, "one to 255 alternatives");
  static_assert((std::is_nothrow_move_constructible_v<Alts> && ...),
                "a change of alternative moves the new one in, which must not fail halfway");

 public:
  static constexpr std::size_t kSize = sizeof...(Alts);
  template <std::size_t I>
  using Alternative = typename union_detail::At<I, Alts...>::type;
  template <typename A>
  static constexpr std::size_t kIndexOf = union_detail::indexOf<A, Alts...>();
  // `A` (references and const aside) is one of the alternatives.
  template <typename A>
  static constexpr bool kHolds = kIndexOf<std::remove_cvref_t<A>> < kSize;

  // The first alternative, value-initialised.
  UnionStorage() { ::new (raw()) Alternative<0>(); }
  template <std::size_t I, typename... Args>
  explicit UnionStorage(std::in_place_index_t<I>, Args&&... args) : index_(I) {
    ::new (raw()) Alternative<I>(std::forward<Args>(args)...);
  }
  UnionStorage(const UnionStorage& o) : index_(o.index_) {
    onIndex(index_, [&](auto i) { ::new (raw()) Alternative<i>(o.template get<i>()); });
  }
  UnionStorage(UnionStorage&& o) noexcept : index_(o.index_) {
    onIndex(index_, [&](auto i) { ::new (raw()) Alternative<i>(std::move(o.template get<i>())); });
  }
  UnionStorage& operator=(const UnionStorage& o) {
    if (this == &o) return *this;
    if (index_ == o.index_) {
      onIndex(index_, [&](auto i) { get<i>() = o.template get<i>(); });
    } else {
      UnionStorage copy(o);
      *this = std::move(copy);
    }
    return *this;
  }
  UnionStorage& operator=(UnionStorage&& o) noexcept((std::is_nothrow_move_assignable_v<Alts> && ...)) {
    if (this == &o) return *this;
    if (index_ == o.index_) {
      onIndex(index_, [&](auto i) { get<i>() = std::move(o.template get<i>()); });
    } else {
      destroy();
      index_ = o.index_;
      onIndex(index_, [&](auto i) { ::new (raw()) Alternative<i>(std::move(o.template get<i>())); });
    }
    return *this;
  }
  ~UnionStorage() { destroy(); }

  std::size_t index() const { return index_; }

  template <std::size_t I>
  Alternative<I>& get() {
    return *std::launder(reinterpret_cast<Alternative<I>*>(bytes_));
  }
  template <std::size_t I>
  const Alternative<I>& get() const {
    return *std::launder(reinterpret_cast<const Alternative<I>*>(bytes_));
  }
  template <typename A>
  const A* getIf() const {
    if constexpr (kIndexOf<A> == kSize) return nullptr;
    else return index_ == kIndexOf<A> ? &get<kIndexOf<A>>() : nullptr;
  }

  // Replaces the value with alternative I built from `args`.
  template <std::size_t I, typename... Args>
  Alternative<I>& emplace(Args&&... args) {
    if constexpr (std::is_nothrow_constructible_v<Alternative<I>, Args...>) {
      destroy();
      index_ = I;
      ::new (raw()) Alternative<I>(std::forward<Args>(args)...);
    } else {
      Alternative<I> next(std::forward<Args>(args)...);
      destroy();
      index_ = I;
      ::new (raw()) Alternative<I>(std::move(next));
    }
    return get<I>();
  }

  // Calls `f` with the alternative held; every alternative's call must give the same type.
  template <typename F>
  decltype(auto) visit(F&& f) const {
    return visitFrom<0>(f);
  }

  friend bool operator==(const UnionStorage& a, const UnionStorage& b) requires(std::equality_comparable<Alts>&&...) {
    if (a.index_ != b.index_) return false;
    bool same = false;
    onIndex(a.index_, [&](auto i) { same = a.template get<i>() == b.template get<i>(); });
    return same;
  }

 private:
  void* raw() { return static_cast<void*>(bytes_); }
  void destroy() {
    onIndex(index_, [&](auto i) { std::destroy_at(&get<i>()); });
  }
  // Calls `f` with the index, as a std::integral_constant.
  template <typename F>
  static void onIndex(std::size_t index, F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((index == I ? (f(std::integral_constant<std::size_t, I>{}), true) : false) || ...);
    }
    (std::make_index_sequence<kSize>{});
  }
  template <std::size_t I, typename F>
  decltype(auto) visitFrom(F& f) const {
    if constexpr (I + 1 == kSize) {
      return f(get<I>());
    } else {
      if (index_ == I) return f(get<I>());
      return visitFrom<I + 1>(f);
    }
  }

  alignas(Alts...) unsigned char bytes_[std::max({sizeof(Alts)...})];
  unsigned char index_ = 0;
};

template <typename... Alts>
class TaggedUnion {
 public:
  using Storage = UnionStorage<Alts...>;
  static constexpr std::size_t kAlternatives = sizeof...(Alts);
  template <std::size_t I>
  using Alternative = typename Storage::template Alternative<I>;

  template <typename T>
  requires(std::same_as<std::remove_cvref_t<T>, Alts> || ...) TaggedUnion(T&& alt)
      : value_(std::in_place_index<Storage::template kIndexOf<std::remove_cvref_t<T>>>, std::forward<T>(alt)) {}

  std::size_t index() const { return value_.index(); }
  template <typename T>
  bool is() const {
    return value_.template getIf<T>() != nullptr;
  }
  template <typename T>
  const T* as() const {
    return value_.template getIf<T>();
  }

  // One arm per variant, each taking the variant record.
  template <typename... Fs>
  decltype(auto) match(Fs&&... arms) const {
    return value_.visit(Overloaded{std::forward<Fs>(arms)...});
  }
  // Arms for some variants; `fallback` (called without arguments) serves the others.
  template <typename Fallback, typename... Fs>
  decltype(auto) matchOr(Fallback&& fallback, Fs&&... arms) const {
    return value_.visit(Overloaded{std::forward<Fs>(arms)..., [&fallback](const auto&) { return fallback(); }});
  }

  friend bool operator==(const TaggedUnion&, const TaggedUnion&) = default;

 protected:
  Storage value_;
};

}  // namespace vorlane
