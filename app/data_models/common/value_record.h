#pragma once

// Value records from one declared field list. The header holds the members:
//
//   struct CreatorSuspension {
//     std::string description;
//     static constexpr std::string_view kName = "CreatorSuspension";
//     VORLANE_VALUE_RECORD(CreatorSuspension)
//   };
//
// and the source file (which alone includes value_record_impl.h) lists the fields once, then
// defines what the list gives:
//
//   constexpr auto CreatorSuspension::fields() {
//     return std::tuple{record::field("description", &CreatorSuspension::description)};
//   }
//   VORLANE_DEFINE_VALUE_RECORD(CreatorSuspension)
//
// That gives fromJson, toJson, ==, hash (and std::hash) and the text form, all from the list.
// Files that only use a record never see its list, so they do not instantiate it.
//
// A union alternative with fields says VORLANE_RECORD_FIELDS and has its list in the union's
// source; a list used where it is not defined fails to compile. A record built only from other
// records, with no JSON form of its own, says VORLANE_VALUE_OPERATIONS /
// VORLANE_DEFINE_VALUE_OPERATIONS: ==, hash and text form from the same list.
//
// The JSON rules, the same for every record: every key is written, in list order, null for an
// absent optional; an absent key and null are alike for optional members, and a required one
// missing, null or of another JSON type fails the read with a JsonReadError that names the
// outermost record and the key path (`member_workspaces[0].status.status_type`). Integers take
// any number cut toward zero (an integer beyond 64 bits or not finite fails); reals take any
// number; Instant members read through DateTimeHelpers::parse and write milliseconds with "Z"
// (`field<IsoInstant>` below); a Json member is an object kept as it came and compares ignoring
// key order. Lists compare by position, and an absent list differs from an empty one; 0.0 and
// -0.0 are equal and hash alike. The text-form name of a field is its key in lower camel case
// unless the field names another; `.signedUrl()` prints an address without its query,
// `.orDefault()` keeps the member's default when the key is absent. A record that says
// `kOmitsAbsent` leaves an absent optional out instead of writing null, and `.notWritten()` keeps a
// member in the value and its text form with no JSON key. Records and unions the application only
// sends say VORLANE_WRITTEN_RECORD / VORLANE_WRITTEN_RECORD_UNION (no reader); their `appendJson`
// writes the bytes of `toJson().dump()` straight to text, with no JSON value in between (a member
// with no plain form of its own there still goes through its value).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/utils/json.h"

namespace vorlane::record {

// Codec tags: how a member is read and written when its type's usual JSON form is not the one.
struct DefaultCodec {};
// An Instant read by the general ISO-8601 reader (any offset, sub-millisecond digits kept) and
// written back as UTC with as many digits as it holds.
struct IsoInstant {};

enum FieldFlag : unsigned {
  kRequired = 0,
  // Absent or null keeps the member's default (a fresh tag without "weight").
  kDefaulted = 1u << 0,
  // A signed address: the text form shows it without its query.
  kSignedUrl = 1u << 1,
  // A member of the value and its text form that has no JSON key: never read, never written.
  kNotWritten = 1u << 2,
};

template <class T, class M, class C>
struct Field {
  using Record = T;
  using Member = M;
  using Codec = C;

  std::string_view key;
  M T::*member;
  // The name in the text form; empty: the key in lower camel case ("created_at" is "createdAt").
  std::string_view name;
  unsigned flags = kRequired;

  constexpr Field orDefault() const {
    Field f = *this;
    f.flags |= kDefaulted;
    return f;
  }
  constexpr Field signedUrl() const {
    Field f = *this;
    f.flags |= kSignedUrl;
    return f;
  }
  constexpr Field notWritten() const {
    Field f = *this;
    f.flags |= kNotWritten;
    return f;
  }
};

template <class C = DefaultCodec, class T, class M>
constexpr Field<T, M, C> field(std::string_view key, M T::*member, std::string_view name = {}) {
  return {key, member, name, kRequired};
}

// Records that the macro below made (unions too): std::hash knows them.
template <class T>
concept Hashed = requires(const T& t) {
  {T::kHashedRecord};
  { t.hash() } -> std::convertible_to<std::uint32_t>;
};

}  // namespace vorlane::record

template <class T>
requires vorlane::record::Hashed<T>
struct std::hash<T> {
  std::size_t operator()(const T& v) const noexcept { return v.hash(); }
};

// Declares a field list that the source file defines (`constexpr auto Type::fields() {...}`):
// union alternatives say it themselves, the macros below say it for their records. A list used
// where it is not defined fails to compile rather than reading no fields.
#define VORLANE_RECORD_FIELDS                \
  static constexpr bool kListsFields = true; \
  static constexpr auto fields();

// Declares what the field list gives; VORLANE_DEFINE_VALUE_RECORD defines it in the source file.
#define VORLANE_VALUE_RECORD(Type)                   \
  VORLANE_RECORD_FIELDS                              \
  static constexpr bool kHashedRecord = true;        \
  static Type fromJson(const ::vorlane::Json& json); \
  ::vorlane::Json toJson() const;                    \
  std::string toString() const;                      \
  std::uint32_t hash() const;                        \
  friend bool operator==(const Type& a, const Type& b);

// A record that is only ever written (messages the application sends): no reader. appendJson
// appends the bytes toJson().dump() gives without building the JSON value (large answers).
#define VORLANE_WRITTEN_RECORD(Type)                                                                              \
  VORLANE_RECORD_FIELDS                                                                                           \
  static constexpr bool kHashedRecord = true;                                                                     \
  ::vorlane::Json toJson() const;                                                                                 \
  void appendJson(std::string& out,                                                                               \
                  ::vorlane::Json::error_handler_t invalidUtf8 = ::vorlane::Json::error_handler_t::strict) const; \
  std::string toString() const;                                                                                   \
  std::uint32_t hash() const;                                                                                     \
  friend bool operator==(const Type& a, const Type& b);

// The same without a JSON form, for records built only from other records (API summaries).
#define VORLANE_VALUE_OPERATIONS(Type)        \
  VORLANE_RECORD_FIELDS                       \
  static constexpr bool kHashedRecord = true; \
  std::string toString() const;               \
  std::uint32_t hash() const;                 \
  friend bool operator==(const Type& a, const Type& b);
