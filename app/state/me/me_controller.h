#pragma once

// The signed-in account's holder. The sign-in drives it: `login` for each signed-in user that is
// not anonymous, `logout` when nobody is signed in. A login shows the cached record first, then
// the service's; live partial updates merge into the cached JSON one at a time; sign-out keeps
// the last record readable and empties the local cache. A login or refresh that ends after a
// sign-out or a newer login is dropped: it publishes and writes nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/state/me/me_state.h"
#include "app/utils/json.h"
#include "app/utils/work_queue.h"

namespace vorlane {

class LocalCacheDatabase;

// A failed account fetch with the backend's user text.
class CreatorFetchException : public std::runtime_error {
 public:
  explicit CreatorFetchException(const std::string& message) : std::runtime_error(message) {}
  std::string toString() const { return what(); }
};
class CreatorNotFoundException : public std::runtime_error {
 public:
  CreatorNotFoundException() : std::runtime_error("Creator not found") {}
};
class CreatorDataCorrupt : public std::runtime_error {
 public:
  CreatorDataCorrupt() : std::runtime_error("CreatorDataCorrupt") {}
};

inline constexpr char kUnknownCreatorFetchError[] = "An unknown error occurred while fetching creator";

class MeController : public state::StateHolder<MeState> {
 public:
  enum class CreatorSource { preferCache, network };

  // Started without being awaited; a login whose every attempt fails ends as an uncaught error.
  void login();
  void logout();
  void refreshCreator();
  // A "creator-delta-update": the account's numeric id and the changed keys.
  void deltaUpdate(std::int64_t ownerId, Json resultDiff);

  // The cache write of an account record: the raw merged object when given, else its own JSON;
  // with a full-update time, that and the local time of the write.
  static void writeToCache(LocalCacheDatabase& db, const CreatorFull& creator, const std::string& firebaseUid,
                           std::optional<Instant> fullUpdatedAt, const Json* rawMap, Instant now);

 protected:
  MeState build() override;
  // The update queue, which the build makes.
  void startUpdates();

 private:
  static QCoro::Task<> runLogin(MeController* self, state::WorkGuard session, state::Container* container);
  static QCoro::Task<> runRefresh(MeController* self, state::WorkGuard session, state::Container* container);
  static QCoro::Task<> runDeltaUpdate(MeController* self, state::WorkGuard session, state::Container* container,
                                      std::int64_t ownerId, Json resultDiff);
  static QCoro::Task<CreatorFull> fetchCreator(state::WorkGuard session, state::Container* container,
                                               CreatorSource source, std::string firebaseUid);
  static void updateCreatorState(MeController* self, const state::WorkGuard& session, state::Container* container,
                                 const CreatorFull& creator, const IdentityUserPtr& user, CreatorSource source);

  // One turn per login; a logout or a newer login supersedes what runs.
  state::WorkTurns sessions_;
  std::unique_ptr<WorkQueue> updates_;
};

extern const state::NotifierProvider<MeController> meProvider;

// The account record of an authenticated or loggedOut state; raises "unhandled " and the state
// otherwise.
extern const state::Provider<CreatorFull> meDataProvider;

}  // namespace vorlane
