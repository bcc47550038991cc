/*
 * Turns a field list into the reader, writers, equality, hash and text form of a record or union.
 * fieldsOf<T>() gives the list as a tuple, and each operation folds over it, picking code by
 * member type. Reading goes from requireObject through a Cursor to readField and Codec::read; a
 * nested failure climbs back as a JsonReadError whose key path grows at each level. Writing has
 * two paths, writeFields into a Json value and appendFields straight to text, and a change to one
 * must be made in the other. Unions first choose an alternative by its discriminator, then use the
 * same field functions.
 */
#pragma once

// What the field lists give, for the source files of records and unions only: the readers and
// writers of each member type, equality, hash and text form, and the macros that define the
// members VORLANE_VALUE_RECORD and VORLANE_RECORD_UNION declare.

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/utils/date_time_helpers.h"
#include "app/utils/instant.h"
#include "app/utils/json.h"
#include "app/utils/text_form.h"
#include "app/utils/url_helpers.h"
#include "lib/text/value_hash.h"

namespace vorlane::record::detail {

template <class T>
struct IsOptional : std::false_type {};
// Inner exists in this specialisation alone, so code that names it has to sit behind an `if
// constexpr` on value.
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
  using Inner = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
  using Inner = T;
};

// Signatures alone select these types, with exact return types. A type must not match TextValue as
// well, since two Codec specialisations would then fit equally and the use would not compile.
template <class T>
concept ObjectValue = requires(const T& t, const Json& j) {
  { T::fromJson(j) } -> std::same_as<T>;
  { t.toJson() } -> std::same_as<Json>;
};
// A record that the application only writes.
template <class T>
concept WrittenValue = !ObjectValue<T> && requires(const T& t) {
  { t.toJson() } -> std::same_as<Json>;
};
template <class T>
concept TextValue = requires(const T& t, std::string_view s) {
  { T::fromJsonString(s) } -> std::same_as<T>;
  { t.toJsonString() } -> std::convertible_to<std::string_view>;
};

[[noreturn]] inline void wrongType(const Json& v, std::string_view expected) {
  // Key and type name stay empty here because a codec does not know which member it reads;
  // readField and the list codec add them through rethrowNested.
  throw JsonReadError({}, {}, "expected " + std::string(expected) + ", got " + json::typeNameOf(v));
}

// The error of a nested value, named from the outer record: its key path grows outward.
[[noreturn]] inline void rethrowNested(const JsonReadError& e, std::string_view key, std::string_view typeName) {
  // With key "member_workspaces" and inner key "[0].status" the path becomes
  // "member_workspaces[0].status"; with key "status" and inner key "status_type" a dot goes
  // between them. An empty inner key, from a plain value, leaves just the outer key.
  std::string path(key);
  if (!e.key().empty()) {
    if (e.key().front() != '[') path += '.';
    path += e.key();
  }
  // The inner type name is dropped for the one passed in, so after the last rethrow the error
  // carries the outermost record's name.
  throw JsonReadError(std::move(path), std::string(typeName), e.message());
}

// Reading and writing one (non-null) value of a member type.
template <class T, class C>
struct Codec;

// The primary Codec is declared without a body, so a member type with no specialisation fails to
// compile instead of being read in some general way.
template <>
struct Codec<std::string, DefaultCodec> {
  static std::string read(const Json& v) {
    if (!v.is_string()) wrongType(v, "string");
    return v.get_ref<const std::string&>();
  }
  static Json write(const std::string& v) { return v; }
};
template <>
struct Codec<bool, DefaultCodec> {
  static bool read(const Json& v) {
    if (!v.is_boolean()) wrongType(v, "boolean");
    return v.get<bool>();
  }
  static Json write(bool v) { return v; }
};
template <>
struct Codec<std::int64_t, DefaultCodec> {
  static std::int64_t read(const Json& v) {
    const auto out = json::truncatedInt(v);
    // Tested before wrongType: the value is a number, so complaining about its JSON type would
    // mislead. The message shows the number itself.
    if (!out && v.is_number()) throw JsonReadError({}, {}, "integer beyond 64 bits: " + v.dump());
    if (!out) wrongType(v, "integer");
    return *out;
  }
  static Json write(std::int64_t v) { return v; }
};
template <>
struct Codec<double, DefaultCodec> {
  static double read(const Json& v) {
    // Integers pass too, so 3 reads as 3.0.
    if (!v.is_number()) wrongType(v, "number");
    return v.get<double>();
  }
  // A real stays a real on the wire (1.0, not 1).
  static Json write(double v) { return v; }
};
template <>
struct Codec<Instant, DefaultCodec> {
  static Instant read(const Json& v) {
    if (!v.is_string()) wrongType(v, "string");
    try {
      return DateTimeHelpers::parse(v.get_ref<const std::string&>());
    } catch (const FormatError& e) {
      // readField and the list codec catch JsonReadError and nothing else, so a FormatError let
      // through would reach the caller without a key path.
      throw JsonReadError({}, {}, e.what());
    }
  }
  static Json write(Instant v) { return DateTimeHelpers::toIsoMillis(v); }
};
// Chosen by field<IsoInstant>(...). The tag also passes through optionals and lists, so a list of
// Instants can use it for its elements.
template <>
struct Codec<Instant, IsoInstant> {
  static Instant read(const Json& v) {
    if (!v.is_string()) wrongType(v, "string");
    try {
      return Instant::parseIso(v.get_ref<const std::string&>());
    } catch (const FormatError& e) {
      throw JsonReadError({}, {}, e.what());
    }
  }
  // Microseconds only where there are any, so that the time reads back the same.
  static Json write(Instant v) { return v.micros() % 1000 == 0 ? DateTimeHelpers::toIsoMillis(v) : v.toIso(); }
};
// A JSON object kept as it came.
template <>
struct Codec<Json, DefaultCodec> {
  static Json read(const Json& v) {
    if (!v.is_object()) wrongType(v, "object");
    return v;
  }
  static Json write(const Json& v) { return v; }
};
template <ObjectValue T>
struct Codec<T, DefaultCodec> {
  static T read(const Json& v) {
    if (!v.is_object()) wrongType(v, "object");
    return T::fromJson(v);
  }
  static Json write(const T& v) { return v.toJson(); }
};
// There is no read here, so a record that has a reader cannot hold a member of a type that is just
// written: instantiating its reader fails to compile.
template <WrittenValue T>
struct Codec<T, DefaultCodec> {
  static Json write(const T& v) { return v.toJson(); }
};
template <TextValue T>
struct Codec<T, DefaultCodec> {
  static T read(const Json& v) {
    if (!v.is_string()) wrongType(v, "string");
    return T::fromJsonString(v.get_ref<const std::string&>());
  }
  static Json write(const T& v) { return std::string(v.toJsonString()); }
};
// Lists by position; an element that fails names its index.
template <class T, class C>
struct Codec<std::vector<T>, C> {
  static std::vector<T> read(const Json& v) {
    if (!v.is_array()) wrongType(v, "list");
    std::vector<T> out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      // Codecs expect a non-null value, so null is refused before the element's codec runs, even
      // where the list itself is optional.
      if (v[i].is_null()) throw JsonReadError("[" + std::to_string(i) + "]", {}, "list element is null");
      try {
        out.push_back(Codec<T, C>::read(v[i]));
      } catch (const JsonReadError& e) {
        // The type name stays empty at this level; the readField that asked for the list catches
        // the error next and fills it in.
        rethrowNested(e, "[" + std::to_string(i) + "]", {});
      }
    }
    return out;
  }
  static Json write(const std::vector<T>& v) {
    Json out = Json::array();
    // Works on the underlying array, so the reserve applies to it and each element is appended
    // directly.
    auto& items = out.get_ref<Json::array_t&>();
    items.reserve(v.size());
    for (const auto& e : v) items.push_back(Codec<T, C>::write(e));
    return out;
  }
};

// Finds keys in declaration order first: what the service and our writers send.
class Cursor {
 public:
  // Keeps a reference into the object, which must outlive the cursor. The value has to be an
  // object already, or get_ref throws the JSON library's own error instead of a JsonReadError;
  // requireObject or the object codec checks this first.
  explicit Cursor(const Json& object)
      : items_(static_cast<const Json::object_t::Container&>(object.get_ref<const Json::object_t&>())) {}
  const Json* find(std::string_view key) {
    const std::size_t n = items_.size();
    // The expected place is tried first, so a document in list order costs one comparison per key.
    // For keys a, b, c, finding a sets next_ to 1; asking for c then misses at b, scans, finds
    // index 2 and sets next_ to 3.
    if (next_ < n && items_[next_].first == key) return &items_[next_++].second;
    for (std::size_t i = 0; i < n; ++i) {
      if (items_[i].first == key) {
        next_ = i + 1;
        return &items_[i].second;
      }
    }
    // A miss leaves next_ alone, so an absent key does not spoil the guess for the next one: with
    // {a, c}, asking for a, b, c still finds c at the expected place.
    return nullptr;
  }

 private:
  const Json::object_t::Container& items_;
  std::size_t next_ = 0;
};

// A record's list is defined above its forms in its source file; where it is not, T::fields()
// fails as used before its type is deduced. Alternatives without a list have no fields.
template <class T>
constexpr auto fieldsOf() {
  // An empty tuple makes every fold below do nothing, so an alternative without fields needs no
  // special case.
  if constexpr (requires { T::kListsFields; }) return T::fields();
  else return std::tuple<>{};
}

template <class T, class F>
void readField(T& out, Cursor& cursor, const F& f, std::string_view typeName) {
  using M = typename F::Member;
  using C = typename F::Codec;
  if (f.flags & kNotWritten) return;
  const Json* v = cursor.find(f.key);
  if (!v || v->is_null()) {
    if constexpr (IsOptional<M>::value) {
      // Optional members are settled here before kDefaulted is looked at, so orDefault() has no
      // effect on them: absent or null clears even a member that has an initial value.
      out.*f.member = std::nullopt;
      return;
    } else {
      // The member keeps what it held when `out` was created, which is its initialiser in the
      // record.
      if (f.flags & kDefaulted) return;
      throw JsonReadError(std::string(f.key), std::string(typeName),
                          v ? "required value is null" : "missing required value");
    }
  }
  try {
    if constexpr (IsOptional<M>::value) out.*f.member = Codec<typename IsOptional<M>::Inner, C>::read(*v);
    else out.*f.member = Codec<M, C>::read(*v);
  } catch (const JsonReadError& e) {
    rethrowNested(e, f.key, typeName);
  }
}

// Reads the fields of `T` from `object` (already known to be an object) into `out`.
template <class T>
void readFields(T& out, const Json& object, std::string_view typeName) {
  Cursor cursor(object);
  // The comma fold runs left to right, so fields are read in list order, which the cursor's guess
  // depends on. The first failure ends the read, and JSON keys that no field asks for are ignored.
  std::apply([&](const auto&... f) { (readField(out, cursor, f, typeName), ...); }, fieldsOf<T>());
}

inline void requireObject(const Json& json, std::string_view typeName) {
  if (!json.is_object())
    throw JsonReadError({}, std::string(typeName), "expected an object, got " + json::typeNameOf(json));
}

template <class T>
T readRecord(const Json& json) {
  requireObject(json, T::kName);
  // Value initialisation runs the member initialisers that orDefault() relies on. If a field
  // fails, this half-filled value is discarded with the exception.
  T out{};
  readFields(out, json, T::kName);
  return out;
}

// Appends without the key search of operator[]: the keys of a field list are distinct.
inline void append(Json::object_t& items, std::string_view key, Json value) {
  // Nothing here notices a repeated key; it would be written twice. For unions this means that no
  // alternative may list a field with the key U::kKey.
  static_cast<Json::object_t::Container&>(items).emplace_back(std::string(key), std::move(value));
}

template <class T>
void writeFields(const T& v, Json::object_t& items) {
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              using F = std::remove_cvref_t<decltype(f)>;
              using M = typename F::Member;
              using C = typename F::Codec;
              const M& m = v.*f.member;
              // Returns from the lambda of this one field; the fold goes on with the next.
              if (f.flags & kNotWritten) return;
              if constexpr (IsOptional<M>::value) {
                // Records that say kOmitsAbsent leave an absent optional out rather than write null.
                if constexpr (requires { T::kOmitsAbsent; }) {
                  if (!m) return;
                }
                append(items, f.key, m ? Codec<typename IsOptional<M>::Inner, C>::write(*m) : Json(nullptr));
              } else {
                append(items, f.key, Codec<M, C>::write(m));
              }
            }(),
            ...);
      },
      fieldsOf<T>());
}

template <class T>
Json writeRecord(const T& v) {
  Json out = Json::object();
  auto& items = out.get_ref<Json::object_t&>();
  // An upper bound: fields marked notWritten() and omitted optionals are counted as well.
  items.reserve(std::tuple_size_v<decltype(fieldsOf<T>())>);
  writeFields(v, items);
  return out;
}

// Writing straight to text: the bytes dump() gives for the value the writers above build, without
// building it. Anything without a plain form of its own here goes through that value.
template <class T>
concept AppendsJson = requires(const T& t, std::string& out) {
  t.appendJson(out, Json::error_handler_t::strict);
};

inline void appendDumped(std::string& out, const Json& v, Json::error_handler_t invalidUtf8) {
  // Indent -1 gives the compact form, and the false leaves non-ASCII text unescaped. With the
  // strict handler invalid UTF-8 throws, and `out` then keeps what was appended before.
  out += v.dump(-1, ' ', false, invalidUtf8);
}

// Only text that needs no escaping or UTF-8 check is copied as it is.
inline void appendJsonString(std::string& out, std::string_view s, Json::error_handler_t invalidUtf8) {
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    // One such byte sends the whole string through dump(), which escapes it or checks its UTF-8.
    // "plain" is copied between quotes, while a string with a line break or an accented letter
    // takes the slower path. Nothing has been appended yet at this point, so no half-written
    // string is left behind.
    if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\') return appendDumped(out, Json(std::string(s)), invalidUtf8);
  }
  out += '"';
  out += s;
  out += '"';
}

// The shortest text that reads back the same, as dump() writes it (1.0, not 1; null when not finite).
inline void appendJsonDouble(std::string& out, double v) {
  // Must come before to_chars, which takes finite numbers only.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  std::array<char, 64> buffer{};
  // The JSON library's own routine, used because dump() formats reals with it; std::to_chars would
  // write 1 where this writes 1.0. It belongs to the library's internal namespace, so check it
  // when the library is upgraded.
  const char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
  out.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

template <class M, class C>
void appendValue(std::string& out, const M& v, Json::error_handler_t invalidUtf8) {
  // Types with an appendJson of their own come first. The plain branches require DefaultCodec,
  // because another codec may write the same type differently; those members take the last branch.
  if constexpr (AppendsJson<M>) {
    v.appendJson(out, invalidUtf8);
  } else if constexpr (std::is_same_v<C, DefaultCodec> && std::is_same_v<M, std::string>) {
    appendJsonString(out, v, invalidUtf8);
  } else if constexpr (std::is_same_v<C, DefaultCodec> && std::is_same_v<M, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (std::is_same_v<C, DefaultCodec> && std::is_same_v<M, std::int64_t>) {
    // The longest 64-bit integer, -9223372036854775808, has 20 characters, so 24 are enough and
    // the result needs no error check.
    std::array<char, 24> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    out.append(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));
  } else if constexpr (std::is_same_v<C, DefaultCodec> && std::is_same_v<M, double>) {
    appendJsonDouble(out, v);
  } else if constexpr (std::is_same_v<C, DefaultCodec> && IsVector<M>::value) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out += ',';
      appendValue<typename IsVector<M>::Inner, C>(out, v[i], invalidUtf8);
    }
    out += ']';
  } else {
    // Dates, enumerations in text form, kept JSON objects and records without appendJson arrive
    // here. In a list with the default codec each such element is dumped separately; with another
    // codec the whole list is dumped at once.
    appendDumped(out, Codec<M, C>::write(v), invalidUtf8);
  }
}

// The members writeFields appends, in its order; `first` says no member has been written yet.
template <class T>
void appendFields(const T& v, std::string& out, bool& first, Json::error_handler_t invalidUtf8) {
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              using F = std::remove_cvref_t<decltype(f)>;
              using M = typename F::Member;
              using C = typename F::Codec;
              const M& m = v.*f.member;
              // Both skips come before the comma is written and `first` is cleared. If a is
              // omitted and b is 1, the result is {"b":1} with no stray comma.
              if (f.flags & kNotWritten) return;
              if constexpr (IsOptional<M>::value) {
                if constexpr (requires { T::kOmitsAbsent; }) {
                  if (!m) return;
                }
              }
              if (!first) out += ',';
              first = false;
              appendJsonString(out, f.key, invalidUtf8);
              out += ':';
              if constexpr (IsOptional<M>::value) {
                if (m) appendValue<typename IsOptional<M>::Inner, C>(out, *m, invalidUtf8);
                else out += "null";
              } else {
                appendValue<M, C>(out, m, invalidUtf8);
              }
            }(),
            ...);
      },
      fieldsOf<T>());
}

template <class T>
void appendRecord(const T& v, std::string& out, Json::error_handler_t invalidUtf8) {
  out += '{';
  bool first = true;
  appendFields(v, out, first, invalidUtf8);
  out += '}';
}

template <class U>
void appendUnion(const U& u, std::string& out, Json::error_handler_t invalidUtf8) {
  out += '{';
  bool first = true;
  u.map([&](const auto& alt) { appendFields(alt, out, first, invalidUtf8); });
  // The discriminator goes last, as in writeUnion. An alternative that wrote no fields leaves
  // `first` true, so the object holds the discriminator alone with no comma before it.
  if (!first) out += ',';
  appendJsonString(out, U::kKey, invalidUtf8);
  out += ':';
  appendJsonString(out, u.text(), invalidUtf8);
  out += '}';
}

// Equality: JSON objects ignore key order and compare numbers by value.
template <class M>
bool equalValue(const M& a, const M& b) {
  if constexpr (std::is_same_v<M, Json>) return json::equalIgnoringOrder(a, b);
  else if constexpr (IsOptional<M>::value) return a.has_value() == b.has_value() && (!a || equalValue(*a, *b));
  else if constexpr (IsVector<M>::value) {
    // By position, each element by the same rule (kept JSON objects ignore key order).
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!equalValue(a[i], b[i])) return false;
    }
    return true;
  } else return a == b;
}

template <class T>
bool equalFields(const T& a, const T& b) {
  // Flags are not consulted, so members marked notWritten() count in equality, as they do in
  // hashFields. The fold stops at the first difference.
  return std::apply([&](const auto&... f) { return (equalValue(a.*f.member, b.*f.member) && ...); }, fieldsOf<T>());
}

std::uint32_t jsonHash(const Json& v);

template <class M>
std::uint32_t hashValue(const M& v) {
  // Equal values must hash alike, so each special case here follows one in equalValue. Kept JSON
  // needs jsonHash because its equality ignores key order; an order-dependent hash would break
  // lookups in hashed containers.
  if constexpr (std::is_same_v<M, Json>) return jsonHash(v);
  else if constexpr (std::is_same_v<M, Instant>) return intHash(v.micros());
  else if constexpr (IsOptional<M>::value) return v ? hashValue(*v) : 0;
  else if constexpr (IsVector<M>::value) {
    // Chained by position, since lists compare by position.
    std::uint32_t h = 0;
    for (const auto& e : v) h = hashCombine(h, hashValue(e));
    return hashFinish(h);
  } else return hashOf(v);
}

template <class T>
std::uint32_t hashFields(const T& v, std::uint32_t seed) {
  // Records pass seed 0 and unions the index of their alternative. Each step feeds the previous
  // result on, so reordering the field list changes the hash but not equality.
  std::uint32_t h = seed;
  std::apply([&](const auto&... f) { ((h = hashCombine(h, hashValue(v.*f.member))), ...); }, fieldsOf<T>());
  return hashFinish(h);
}

// "profile_picture_download_url" -> "profilePictureDownloadUrl"
inline void appendCamel(std::string& out, std::string_view key) {
  // Stays set over several underscores and is cleared by the next other character, letter or not:
  // "level_2_name" becomes "level2Name", since the 2 is copied and the second underscore raises
  // the n.
  bool upper = false;
  for (char c : key) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
}

template <class M>
std::string textValue(const M& v, unsigned flags) {
  if constexpr (std::is_same_v<M, std::string>) {
    // The flags are handed down through optionals and lists, so signedUrl() on a list of addresses
    // cuts the query from each one. Text is printed without quotes or escaping, so this form is
    // not meant to be read back.
    return (flags & kSignedUrl) ? UrlHelpers::redactQuery(v) : v;
  } else if constexpr (IsOptional<M>::value) {
    return v ? textValue(*v, flags) : std::string("null");
  } else if constexpr (IsVector<M>::value) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out += ", ";
      out += textValue(v[i], flags);
    }
    return out + "]";
  } else {
    return text::of(v);
  }
}

template <class T>
void textFields(const T& v, std::string& out) {
  bool first = true;
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              // Unlike the writers, this loop skips nothing: notWritten() members are shown, and
              // absent optionals appear as null even under kOmitsAbsent.
              if (!first) out += ", ";
              first = false;
              if (f.name.empty()) appendCamel(out, f.key);
              else out += f.name;
              out += ": ";
              out += textValue(v.*f.member, f.flags);
            }(),
            ...);
      },
      fieldsOf<T>());
}

template <class T>
std::string recordText(const T& v) {
  // A record with one field prints as CreatorSuspension(description: late payment).
  std::string out(T::kName);
  out += '(';
  textFields(v, out);
  return out + ')';
}

// Unions.

template <class U>
constexpr std::size_t fallbackIndex() {
  // The index of the alternative for unrecognised text: kFallback where the union names one,
  // otherwise the last, so appending an alternative to a union without kFallback moves its
  // fallback.
  if constexpr (requires { U::kFallback; }) return U::kFallback;
  else return U::kAlternatives - 1;
}

template <class U, std::size_t I>
U readAlternative(const Json& json, std::optional<std::string> kept) {
  U out;
  // Fields are read in place into the new alternative. Errors carry the union's name, not the
  // alternative's.
  readFields(out.template emplace<I>(), json, U::kName);
  out.setKeptText(std::move(kept));
  return out;
}

template <class U, std::size_t... I>
U readUnionAt(std::size_t index, const Json& json, std::optional<std::string> kept, std::index_sequence<I...>) {
  using Reader = U (*)(const Json&, std::optional<std::string>);
  static constexpr std::array<Reader, sizeof...(I)> readers{&readAlternative<U, I>...};
  return readers[index](json, std::move(kept));
}

// `closed`: no match gives the count of alternatives rather than the fallback.
template <class U, bool closed = false, std::size_t... I>
std::size_t indexOfText(std::string_view text, std::index_sequence<I...>) {
  // The start value stands if nothing matches: with three alternatives a closed union gets 3, one
  // past the end, which readUnion tests for. The fold stops at the first match, so of two
  // alternatives with the same text the earlier one wins.
  std::size_t found = closed ? sizeof...(I) : fallbackIndex<U>();
  (void)((U::template Alternative<I>::kText == text ? (found = I, true) : false) || ...);
  return found;
}

// The discriminator is compared exactly, in declaration order; absent or null gives the fallback
// with its own text, an unrecognised text the fallback keeping that text, anything else fails.
template <class U>
U readUnion(const Json& json) {
  requireObject(json, U::kName);
  constexpr auto n = U::kAlternatives;
  const auto it = json.find(U::kKey);
  if constexpr (requires { U::kClosed; }) {
    // No fallback: only an exact text of one alternative is read.
    if (it != json.end() && it->is_string()) {
      const std::size_t index =
          indexOfText<U, true>(it->template get_ref<const std::string&>(), std::make_index_sequence<n>{});
      if (index < n) return readUnionAt<U>(index, json, std::nullopt, std::make_index_sequence<n>{});
    }
    // An absent key and null both show as null, a text as itself, and other JSON as its dump, so 7
    // shows as 7.
    const std::string shown = it == json.end() || it->is_null() ? std::string("null")
                              : it->is_string()                 ? it->template get<std::string>()
                                                                : it->dump();
    throw JsonReadError(std::string(U::kKey), std::string(U::kName), "Invalid union type \"" + shown + "\"!");
  }
  // Falling back does not relax the fallback's own fields: a required one that is missing still
  // fails the read.
  if (it == json.end() || it->is_null())
    return readUnionAt<U>(fallbackIndex<U>(), json, std::nullopt, std::make_index_sequence<n>{});
  if (!it->is_string()) {
    throw JsonReadError(std::string(U::kKey), std::string(U::kName), "expected string, got " + json::typeNameOf(*it));
  }
  const std::string& text = it->template get_ref<const std::string&>();
  const std::size_t index = indexOfText<U>(text, std::make_index_sequence<n>{});
  std::optional<std::string> kept;
  // Only the fallback can be chosen by a text other than its own.
  if (index == fallbackIndex<U>()) {
    // This index is reached by the fallback's own text, which leaves `kept` empty, or by an
    // unknown one, which is stored. The copy is needed because `text` refers into the JSON being
    // read.
    if (U::template Alternative<fallbackIndex<U>()>::kText != text) kept = text;
  }
  return readUnionAt<U>(index, json, std::move(kept), std::make_index_sequence<n>{});
}

template <class U>
Json writeUnion(const U& u) {
  Json out = Json::object();
  auto& items = out.get_ref<Json::object_t&>();
  u.map([&items](const auto& alt) { writeFields(alt, items); });
  // Written after the alternative's fields; appendUnion keeps the same order.
  append(items, U::kKey, std::string(u.text()));
  return out;
}

template <class U>
bool equalUnions(const U& a, const U& b) {
  // Has to come first: the fold below looks in b for the type that a holds, and dereferences the
  // result. Kept text is not compared, so two fallbacks with equal fields are equal whatever text
  // they were read from; hashUnion leaves it out too.
  if (a.index() != b.index()) return false;
  return a.map([&b](const auto& x) {
    using A = std::remove_cvref_t<decltype(x)>;
    return equalFields(x, *b.template as<A>());
  });
}

template <class U>
std::uint32_t hashUnion(const U& u) {
  // The index as seed gives alternatives with the same field values different starting points.
  return u.map([&u](const auto& alt) { return hashFields(alt, intHash(static_cast<std::int64_t>(u.index()))); });
}

template <class U>
std::string unionText(const U& u) {
  // Prints the union, then the alternative and its fields, in the shape Union.Alternative(field:
  // value).
  std::string out(U::kName);
  out += '.';
  u.map([&out](const auto& alt) {
    out += std::remove_cvref_t<decltype(alt)>::kName;
    out += '(';
    textFields(alt, out);
    out += ')';
  });
  return out;
}

}  // namespace vorlane::record::detail

// Use it in the namespace of the type, because the class declares operator== as a friend and a
// definition elsewhere would be a different function. fields() must be defined above it, as these
// bodies need its deduced return type.
#define VORLANE_DEFINE_VALUE_RECORD(Type)                                                                        \
  Type Type::fromJson(const ::vorlane::Json& json) { return ::vorlane::record::detail::readRecord<Type>(json); } \
  ::vorlane::Json Type::toJson() const { return ::vorlane::record::detail::writeRecord(*this); }                 \
  std::string Type::toString() const { return ::vorlane::record::detail::recordText(*this); }                    \
  std::uint32_t Type::hash() const { return ::vorlane::record::detail::hashFields(*this, 0); }                   \
  bool operator==(const Type& a, const Type& b) { return ::vorlane::record::detail::equalFields(a, b); }

#define VORLANE_DEFINE_RECORD_UNION(Type)                                                                       \
  Type Type::fromJson(const ::vorlane::Json& json) { return ::vorlane::record::detail::readUnion<Type>(json); } \
  ::vorlane::Json Type::toJson() const { return ::vorlane::record::detail::writeUnion(*this); }                 \
  std::string Type::toString() const { return ::vorlane::record::detail::unionText(*this); }                    \
  std::uint32_t Type::hash() const { return ::vorlane::record::detail::hashUnion(*this); }                      \
  bool operator==(const Type& a, const Type& b) { return ::vorlane::record::detail::equalUnions(a, b); }

// Has no fromJson. The default for invalidUtf8 stands in the declaration and must not be repeated
// here.
#define VORLANE_DEFINE_WRITTEN_RECORD(Type)                                                      \
  ::vorlane::Json Type::toJson() const { return ::vorlane::record::detail::writeRecord(*this); } \
  void Type::appendJson(std::string& out, ::vorlane::Json::error_handler_t invalidUtf8) const {  \
    ::vorlane::record::detail::appendRecord(*this, out, invalidUtf8);                            \
  }                                                                                              \
  std::string Type::toString() const { return ::vorlane::record::detail::recordText(*this); }    \
  std::uint32_t Type::hash() const { return ::vorlane::record::detail::hashFields(*this, 0); }   \
  bool operator==(const Type& a, const Type& b) { return ::vorlane::record::detail::equalFields(a, b); }

// Both writers visit the alternative held at that moment, so toJson and appendJson cover the same
// fields.
#define VORLANE_DEFINE_WRITTEN_RECORD_UNION(Type)                                               \
  ::vorlane::Json Type::toJson() const { return ::vorlane::record::detail::writeUnion(*this); } \
  void Type::appendJson(std::string& out, ::vorlane::Json::error_handler_t invalidUtf8) const { \
    ::vorlane::record::detail::appendUnion(*this, out, invalidUtf8);                            \
  }                                                                                             \
  std::string Type::toString() const { return ::vorlane::record::detail::unionText(*this); }    \
  std::uint32_t Type::hash() const { return ::vorlane::record::detail::hashUnion(*this); }      \
  bool operator==(const Type& a, const Type& b) { return ::vorlane::record::detail::equalUnions(a, b); }

// Needs no Codec for any member, so a record may hold types that have no JSON form.
#define VORLANE_DEFINE_VALUE_OPERATIONS(Type)                                                  \
  std::string Type::toString() const { return ::vorlane::record::detail::recordText(*this); }  \
  std::uint32_t Type::hash() const { return ::vorlane::record::detail::hashFields(*this, 0); } \
  bool operator==(const Type& a, const Type& b) { return ::vorlane::record::detail::equalFields(a, b); }
