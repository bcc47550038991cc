#pragma once

// The signed-in account's state as the credit screens read it. Its holder only takes the states it
// is given, and refetches the account record on request, until the account holder publishes
// through it.

#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "app/data_models/creators/creator_full.h"
#include "app/state/container.h"
#include "app/utils/tagged_union.h"

namespace vorlane {

struct MeStateUninitialized {
  std::optional<std::string> error;
  bool operator==(const MeStateUninitialized&) const = default;
};
struct MeStateUnauthenticated {
  bool operator==(const MeStateUnauthenticated&) const = default;
};
struct MeStateFetching {
  bool operator==(const MeStateFetching&) const = default;
};
struct MeStateAuthenticated {
  std::string uid;
  CreatorFull backendData;
  bool forceStripeLivemode = false;
  bool isCache = false;
  bool operator==(const MeStateAuthenticated&) const = default;
};
struct MeStateAuthenticatedAnonymously {
  bool operator==(const MeStateAuthenticatedAnonymously&) const = default;
};
struct MeStateLoggedOut {
  CreatorFull backendData;
  std::string uid;
  bool operator==(const MeStateLoggedOut&) const = default;
};

class MeState : public TaggedUnion<MeStateUninitialized, MeStateUnauthenticated, MeStateFetching, MeStateAuthenticated,
                                   MeStateAuthenticatedAnonymously, MeStateLoggedOut> {
 public:
  using TaggedUnion::TaggedUnion;
  MeState() : TaggedUnion(MeStateUninitialized{}) {}
  static MeState authenticated(CreatorFull creator, bool isCache = false) {
    std::string uid = creator.uid;
    return MeStateAuthenticated{std::move(uid), std::move(creator), false, isCache};
  }
  static MeState loggedOut(CreatorFull creator) {
    std::string uid = creator.uid;
    return MeStateLoggedOut{std::move(creator), std::move(uid)};
  }
};

class MeController final : public state::StateHolder<MeState> {
 public:
  void set(MeState next) { setState(std::move(next)); }
  // Fetches the account record again in the background; an authenticated state takes it.
  void refreshCreator();
  // The same, awaited; false when the fetch failed or nobody is signed in any more.
  QCoro::Task<bool> refetch();

 protected:
  MeState build() override { return {}; }
};

inline const state::NotifierProvider<MeController> meProvider("meProvider", state::Lifetime::KeepAlive);

}  // namespace vorlane
