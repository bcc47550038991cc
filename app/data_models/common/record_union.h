#pragma once

// Tagged unions of service records, in two kinds:
//
// - RecordUnion: a JSON object chosen by one discriminator key. Each alternative is a struct with
//   `kName` (its name in the text form), `kText` (the discriminator text that selects it, and the
//   one it carries when built in code) and, when it has fields, VORLANE_RECORD_FIELDS, with its
//   `fields()` defined in the union's source file as value records list them. The union class
//   names `kName` and `kKey`, optionally `kFallback` (the alternative an unrecognised or absent
//   text gives; the last one unless told), and says VORLANE_RECORD_UNION(Self); its source file
//   VORLANE_DEFINE_RECORD_UNION(Self).
//   The text read is kept and written back as the last key, outside ==, hash and text form.
//   A union that says `kClosed` has no fallback: an absent, null, mistyped or unrecognised
//   discriminator fails `Invalid union type "<v>"!` naming the key and the union.
// - TextUnion: field-less alternatives carried as one JSON text. The last alternative is the
//   unknown one; an unrecognised text gives it, and it is written back as its own fixed text.
//   A union that says `kClosed` has no unknown one: an unrecognised text fails "unhandled <text>".
//   A union that says `kKeepsUnknownText` keeps an unrecognised text and writes it back in place of
//   the fixed one (still unknown, the text outside ==, hash and text form), so a cached copy keeps
//   the service's code.
//
// Both dispatch by alternative type: `map` needs a handler for every alternative, `maybeMap`
// takes some and an `orElse` called without arguments, `mapOrNull` gives an empty optional where
// no handler fits.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/data_models/common/value_record.h"
#include "app/utils/tagged_union.h"
#include "lib/text/value_hash.h"

namespace vorlane::record {

namespace detail {

template <class H, class... As>
struct FirstResult {
  using type = void;
};
template <class H, class A, class... As>
struct FirstResult<H, A, As...> {
  using type = typename std::conditional_t<std::is_invocable_v<H&, const A&>, std::invoke_result<H&, const A&>,
                                           FirstResult<H, As...>>::type;
};

// Dispatch shared by both kinds of union.
template <class... Alts>
class Dispatch {
 public:
  using Storage = UnionStorage<Alts...>;
  static constexpr std::size_t kAlternatives = sizeof...(Alts);
  template <std::size_t I>
  using Alternative = typename Storage::template Alternative<I>;

  std::size_t index() const { return value_.index(); }
  template <class A>
  bool is() const {
    return value_.template getIf<A>() != nullptr;
  }
  template <class A>
  const A* as() const {
    return value_.template getIf<A>();
  }

  // For readers: the alternative at I, default-built in place, to read its fields into.
  template <std::size_t I>
  auto& emplace() {
    return value_.template emplace<I>();
  }

  template <class... Fs>
  decltype(auto) map(Fs&&... handlers) const {
    return value_.visit(Overloaded{std::forward<Fs>(handlers)...});
  }
  template <class OrElse, class... Fs>
  decltype(auto) maybeMap(OrElse&& orElse, Fs&&... handlers) const {
    return value_.visit(Overloaded{std::forward<Fs>(handlers)..., [&orElse](const auto&) { return orElse(); }});
  }
  template <class... Fs>
  auto mapOrNull(Fs&&... handlers) const {
    Overloaded h{std::forward<Fs>(handlers)...};
    using R = typename FirstResult<decltype(h), Alts...>::type;
    static_assert(!std::is_void_v<R>, "mapOrNull needs a handler that returns a value");
    return value_.visit([&h](const auto& alt) -> std::optional<R> {
      if constexpr (std::is_invocable_v<decltype(h)&, decltype(alt)>) return h(alt);
      else return std::nullopt;
    });
  }

 protected:
  Dispatch() = default;
  template <class A>
  requires(std::same_as<std::remove_cvref_t<A>, Alts> || ...) explicit Dispatch(A&& alt)
      : value_(std::in_place_index<Storage::template kIndexOf<std::remove_cvref_t<A>>>, std::forward<A>(alt)) {}
  Storage value_;
};

}  // namespace detail

template <class Self, class... Alts>
class RecordUnion : public detail::Dispatch<Alts...> {
  using Base = detail::Dispatch<Alts...>;

 public:
  RecordUnion() = default;
  template <class A>
  requires(std::same_as<std::remove_cvref_t<A>, Alts> || ...) RecordUnion(A&& alt) : Base(std::forward<A>(alt)) {}

  // The discriminator text this value writes back.
  std::string_view text() const {
    if (keptText_) return *keptText_;
    return this->value_.visit(
        [](const auto& a) -> std::string_view { return std::remove_cvref_t<decltype(a)>::kText; });
  }
  const std::optional<std::string>& keptText() const { return keptText_; }
  void setKeptText(std::optional<std::string> text) { keptText_ = std::move(text); }
  // The same value carrying another discriminator text (an unknown kind named by its source).
  Self withText(std::string text) const {
    Self out(static_cast<const Self&>(*this));
    out.keptText_ = std::move(text);
    return out;
  }

 private:
  std::optional<std::string> keptText_;
};

template <class Self, class... Alts>
class TextUnion : public detail::Dispatch<Alts...> {
  using Base = detail::Dispatch<Alts...>;

 public:
  static constexpr bool kHashedRecord = true;

  TextUnion() = default;
  template <class A>
  requires(std::same_as<std::remove_cvref_t<A>, Alts> || ...) TextUnion(A&& alt) : Base(std::forward<A>(alt)) {}

  // Exact texts, in declaration order; anything else is the last (unknown) alternative.
  static Self fromJsonString(std::string_view text) {
    Self out;
    if (!findText<0>(text, out)) {
      // A union without an unknown alternative names what it cannot hold.
      if constexpr (requires { Self::kClosed; })
        throw JsonReadError({}, std::string(Self::kName), "unhandled " + std::string(text));
      out.value_.template emplace<sizeof...(Alts) - 1>();
      if constexpr (requires { Self::kKeepsUnknownText; }) out.keptText_ = std::string(text);
      if constexpr (requires { Self::onUnknownText(text); }) Self::onUnknownText(text);
    }
    return out;
  }
  std::string_view toJsonString() const {
    if (keptText_) return *keptText_;
    return this->value_.visit(
        [](const auto& a) -> std::string_view { return std::remove_cvref_t<decltype(a)>::kText; });
  }
  // Elements must be texts: a list that holds anything else fails with the list's key.
  static std::vector<Self> fromJsonStringList(const Json& list) {
    if (!list.is_array())
      throw JsonReadError({}, std::string(Self::kName), "expected a list, got " + json::typeNameOf(list));
    std::vector<Self> out;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!list[i].is_string()) {
        throw JsonReadError("[" + std::to_string(i) + "]", std::string(Self::kName),
                            "expected string, got " + json::typeNameOf(list[i]));
      }
      out.push_back(fromJsonString(list[i].template get_ref<const std::string&>()));
    }
    return out;
  }
  static Json toJsonStringList(const std::vector<Self>& values) {
    Json out = Json::array();
    for (const auto& v : values) out.push_back(std::string(v.toJsonString()));
    return out;
  }

  // "TokenType.freeCredit()"
  std::string toString() const {
    std::string out(Self::kName);
    out += '.';
    out +=
        this->value_.visit([](const auto& a) -> std::string_view { return std::remove_cvref_t<decltype(a)>::kName; });
    return out + "()";
  }
  std::uint32_t hash() const { return intHash(static_cast<std::int64_t>(this->index())); }
  friend bool operator==(const Self& a, const Self& b) { return a.index() == b.index(); }

  // The unrecognised text read, where the union keeps it.
  const std::optional<std::string>& keptText() const { return keptText_; }

 private:
  std::optional<std::string> keptText_;

  template <std::size_t I>
  static bool findText(std::string_view text, Self& out) {
    if constexpr (I == sizeof...(Alts)) {
      return false;
    } else {
      using A = typename Base::template Alternative<I>;
      if (A::kText == text) {
        out.value_.template emplace<I>();
        return true;
      }
      return findText<I + 1>(text, out);
    }
  }
};

}  // namespace vorlane::record

// Declares what a RecordUnion gives; VORLANE_DEFINE_RECORD_UNION defines it in the source file.
#define VORLANE_RECORD_UNION(Type)                   \
  using RecordUnion::RecordUnion;                    \
  static constexpr bool kHashedRecord = true;        \
  static Type fromJson(const ::vorlane::Json& json); \
  ::vorlane::Json toJson() const;                    \
  std::string toString() const;                      \
  std::uint32_t hash() const;                        \
  friend bool operator==(const Type& a, const Type& b);

// The same for a union that is only ever written: no reader; appendJson as for a written record.
#define VORLANE_WRITTEN_RECORD_UNION(Type)                                                                        \
  using RecordUnion::RecordUnion;                                                                                 \
  static constexpr bool kHashedRecord = true;                                                                     \
  ::vorlane::Json toJson() const;                                                                                 \
  void appendJson(std::string& out,                                                                               \
                  ::vorlane::Json::error_handler_t invalidUtf8 = ::vorlane::Json::error_handler_t::strict) const; \
  std::string toString() const;                                                                                   \
  std::uint32_t hash() const;                                                                                     \
  friend bool operator==(const Type& a, const Type& b);
