#pragma once

// The signed-in account as the application follows it: loaded from the cache first, then from
// the service, kept current by live updates, and kept readable after sign-out.

#include <optional>
#include <string>

#include "app/data_models/creators/creator_full.h"
#include "app/platform/identity_service.h"
#include "app/utils/instant.h"
#include "app/utils/tagged_union.h"

namespace vorlane {

namespace creator_error {
struct FetchFailure {
  std::string message;
  Instant timestamp;
  bool operator==(const FetchFailure&) const = default;
};
}  // namespace creator_error

class CreatorError : public TaggedUnion<creator_error::FetchFailure> {
 public:
  using TaggedUnion::TaggedUnion;
  static CreatorError fetchFailure(std::string message, Instant timestamp) {
    return creator_error::FetchFailure{std::move(message), timestamp};
  }
  const std::string& message() const { return as<creator_error::FetchFailure>()->message; }
  std::string toString() const;
};

namespace me_state {
struct Uninitialized {
  std::optional<CreatorError> error;
  bool operator==(const Uninitialized&) const = default;
};
struct Unauthenticated {
  bool operator==(const Unauthenticated&) const = default;
};
struct Fetching {
  bool operator==(const Fetching&) const = default;
};
struct Authenticated {
  std::string uid;
  IdentityUserPtr firebaseUser;
  CreatorFull backendData;
  bool forceStripeLivemode = false;
  bool isCache = false;
  bool operator==(const Authenticated&) const = default;
};
struct AuthenticatedAnonymously {
  IdentityUserPtr firebaseUser;
  bool operator==(const AuthenticatedAnonymously&) const = default;
};
struct LoggedOut {
  CreatorFull backendData;
  std::string uid;
  bool operator==(const LoggedOut&) const = default;
};
}  // namespace me_state

// Users compare by identity, the account record by value.
class MeState : public TaggedUnion<me_state::Uninitialized, me_state::Unauthenticated, me_state::Fetching,
                                   me_state::Authenticated, me_state::AuthenticatedAnonymously, me_state::LoggedOut> {
 public:
  using TaggedUnion::TaggedUnion;
  MeState() : TaggedUnion(me_state::Uninitialized{}) {}

  static MeState uninitialized(std::optional<CreatorError> error = std::nullopt) {
    return me_state::Uninitialized{std::move(error)};
  }
  static MeState unauthenticated() { return me_state::Unauthenticated{}; }
  static MeState fetching() { return me_state::Fetching{}; }
  static MeState authenticated(std::string uid, IdentityUserPtr user, CreatorFull data, bool forceStripeLivemode,
                               bool isCache) {
    return me_state::Authenticated{std::move(uid), std::move(user), std::move(data), forceStripeLivemode, isCache};
  }
  static MeState authenticatedAnonymously(IdentityUserPtr user) { return me_state::AuthenticatedAnonymously{std::move(user)}; }
  static MeState loggedOut(CreatorFull data, std::string uid) { return me_state::LoggedOut{std::move(data), std::move(uid)}; }

  const me_state::Authenticated* authenticatedOrNull() const { return as<me_state::Authenticated>(); }
  bool isAuthenticated() const { return is<me_state::Authenticated>(); }
  bool isLoggedOut() const { return is<me_state::LoggedOut>(); }
  // The account record of an authenticated or loggedOut state, else null.
  const CreatorFull* backendDataOrNull() const;

  std::string toString() const;
};

}  // namespace vorlane
