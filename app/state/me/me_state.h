/*
 * Models the account as a union of six alternatives, of which a state holds one at a time. Each
 * alternative is a plain struct with a `kName`, and those that carry data list it by name in
 * `fields()`, so a new member has to be added there as well as to the struct. The static factories
 * of `MeState` build the alternatives, and readers get back in through `as` and `is` or the
 * accessors built on them. A failed fetch travels as a `CreatorError` inside the uninitialized
 * state.
 */
#pragma once

// The signed-in account as the application follows it: loaded from the cache first, then from
// the service, kept current by live updates, and kept readable after sign-out.

#include <optional>
#include <string>
#include <tuple>

#include "app/data_models/creators/creator_full.h"
#include "app/platform/identity_service.h"
#include "app/state/auth/auth_state.h"
#include "app/utils/field_union.h"
#include "app/utils/instant.h"

namespace vorlane {

namespace creator_error {
// The timestamp takes part in equality, so the same message at two different times makes two
// unequal errors.
struct FetchFailure {
  static constexpr const char* kName = "fetchFailure";
  std::string message;
  Instant timestamp;
  auto fields() const { return std::tuple{unionField("message", message), unionField("timestamp", timestamp)}; }
  bool operator==(const FetchFailure&) const = default;
};
}  // namespace creator_error

class CreatorError : public FieldUnion<CreatorError, creator_error::FetchFailure> {
 public:
  static constexpr const char* kName = "CreatorError";
  using FieldUnion::FieldUnion;
  static CreatorError fetchFailure(std::string message, Instant timestamp) {
    return creator_error::FetchFailure{std::move(message), timestamp};
  }
  // Dereferences without a null check because `FetchFailure` is the union's sole alternative;
  // adding a second one would make a check necessary here.
  const std::string& message() const { return as<creator_error::FetchFailure>()->message; }
};

namespace me_state {
// An empty `error` means that no failure is recorded, which is also how a default-made state
// starts.
struct Uninitialized {
  static constexpr const char* kName = "uninitialized";
  std::optional<CreatorError> error;
  auto fields() const { return std::tuple{unionField("error", error)}; }
  bool operator==(const Uninitialized&) const = default;
};
struct Unauthenticated {
  static constexpr const char* kName = "unauthenticated";
  bool operator==(const Unauthenticated&) const = default;
};
struct Fetching {
  static constexpr const char* kName = "fetching";
  bool operator==(const Fetching&) const = default;
};
// Equality covers both flags: with the same uid, user and record, `isCache` true and `isCache`
// false are still two different states.
struct Authenticated {
  static constexpr const char* kName = "authenticated";
  std::string uid;
  IdentityUserPtr firebaseUser;
  CreatorFull backendData;
  bool forceStripeLivemode = false;
  bool isCache = false;
  auto fields() const {
    // The user goes through `identityUserText` here, unlike the other fields, which are passed
    // with their name and value alone.
    return std::tuple{unionField("uid", uid), unionField("firebaseUser", firebaseUser, identityUserText),
                      unionField("backendData", backendData), unionField("forceStripeLivemode", forceStripeLivemode),
                      unionField("isCache", isCache)};
  }
  bool operator==(const Authenticated&) const = default;
};
struct AuthenticatedAnonymously {
  static constexpr const char* kName = "authenticatedAnonymously";
  IdentityUserPtr firebaseUser;
  auto fields() const { return std::tuple{unionField("firebaseUser", firebaseUser, identityUserText)}; }
  bool operator==(const AuthenticatedAnonymously&) const = default;
};
// Keeps the record and its uid but no user handle, so code that needs `firebaseUser` cannot get it
// from this state.
struct LoggedOut {
  static constexpr const char* kName = "loggedOut";
  CreatorFull backendData;
  std::string uid;
  auto fields() const { return std::tuple{unionField("backendData", backendData), unionField("uid", uid)}; }
  bool operator==(const LoggedOut&) const = default;
};
}  // namespace me_state

// Users compare by identity, the account record by value.
class MeState : public FieldUnion<MeState, me_state::Uninitialized, me_state::Unauthenticated, me_state::Fetching,
                                  me_state::Authenticated, me_state::AuthenticatedAnonymously, me_state::LoggedOut> {
 public:
  static constexpr const char* kName = "MeState";
  using FieldUnion::FieldUnion;
  // Makes a default-constructed state uninitialized without an error, equal to `uninitialized()`
  // called with no argument.
  MeState() : FieldUnion(me_state::Uninitialized{}) {}

  static MeState uninitialized(std::optional<CreatorError> error = std::nullopt) {
    return me_state::Uninitialized{std::move(error)};
  }
  static MeState unauthenticated() { return me_state::Unauthenticated{}; }
  static MeState fetching() { return me_state::Fetching{}; }
  static MeState authenticated(std::string uid, IdentityUserPtr user, CreatorFull data, bool forceStripeLivemode,
                               bool isCache) {
    // The values fill the struct by position, so their order must follow the member order; the two
    // neighbouring bools would swap without a compile error.
    return me_state::Authenticated{std::move(uid), std::move(user), std::move(data), forceStripeLivemode, isCache};
  }
  static MeState authenticatedAnonymously(IdentityUserPtr user) {
    return me_state::AuthenticatedAnonymously{std::move(user)};
  }
  // Takes the record before the uid, the reverse of `authenticated`, matching the member order of
  // `LoggedOut`.
  static MeState loggedOut(CreatorFull data, std::string uid) {
    return me_state::LoggedOut{std::move(data), std::move(uid)};
  }

  // Null in the other five states; otherwise the pointer leads into this object, so it must not
  // outlive it.
  const me_state::Authenticated* authenticatedOrNull() const { return as<me_state::Authenticated>(); }
  bool isAuthenticated() const { return is<me_state::Authenticated>(); }
  bool isLoggedOut() const { return is<me_state::LoggedOut>(); }
  // The account record of an authenticated or loggedOut state, else null.
  const CreatorFull* backendDataOrNull() const;
};

}  // namespace vorlane
