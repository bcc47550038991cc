/*
 * Keeps the signed-in account's creator data in step with the sign-in, the backend and the local
 * cache. A login publishes the cached creator first and then a fresh one from the network; a
 * refresh repeats only the network part, and a delta is merged into the cached JSON. The work runs
 * in coroutines that carry a session guard, and a logout or newer login makes older guards stale.
 * Code that resumes after an await therefore checks its guard before it touches state or cache.
 */
#include "app/state/me/me_controller.h"

#include <chrono>

#include "app/data_models/common/backend_error_message.h"
#include "app/rest/api_exception.h"
#include "app/state/auth/auth_controller.h"
#include "app/state/auth/auth_state.h"
#include "app/state/auth/sign_in_followers.h"
#include "app/state/await_async.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/settings/stripe_live_mode_provider.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/state/storage/clear_local_cache.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/async.h"
#include "app/utils/deep_merge.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace me_controller {
namespace {

Logger& log() { return Logger::get("me_controller"); }

// Raised when the login or refresh that runs has been overtaken; it ends quietly.
class SessionSuperseded : public std::runtime_error {
 public:
  SessionSuperseded() : std::runtime_error("account session superseded") {}
};

// Called after an await, since a logout or another login may have run while the coroutine was
// suspended.
void throwIfSuperseded(const state::WorkGuard& session) {
  if (session.stale()) throw SessionSuperseded();
}

double elapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

std::string msText(double ms) { return std::to_string(static_cast<long long>(ms)); }

}  // namespace
}  // namespace me_controller

// Watches the account state, so it is computed again when that changes. A state without backend
// data makes it throw, so readers need an account that is loaded.
const state::Provider<CreatorFull> meDataProvider("meDataProvider", [](state::Ref& ref) {
  const MeState& s = ref.watch(meProvider);
  if (const CreatorFull* data = s.backendDataOrNull()) return *data;
  throw std::logic_error("unhandled " + s.toString());
});

// Arrival order matters because each delta merges into the cached row that earlier ones wrote: a
// name set to A and then to B has to end as B.
void MeController::startUpdates() {
  updates_ = std::make_unique<WorkQueue>("me update queue", 1, WorkQueue::Order::arrival, std::nullopt,
                                         ref().read(delayProvider));
}

MeState MeController::build() {
  startUpdates();
  // The account follows the sign-in's users, as it tells of them.
  const std::shared_ptr<SignInFollowers> followers = ref().read(signInFollowersProvider);
  const int id = followers->add({[this] { login(); }, [this] { logout(); }});
  // The captured pointer keeps the follower list alive until this holder is disposed; removing the
  // entry then stops callbacks into a controller that is gone.
  ref().onDispose([followers, id] { followers->remove(id); });
  // Built after the sign-in had decided: it tells no one again. Not built yet, it is left to be.
  state::Container& c = ref().container();
  // Asking `exists` first keeps this holder from building the sign-in as a side effect of reading
  // it.
  if (!c.exists(authProvider)) return MeState::uninitialized();
  const AuthState& auth = c.read(authProvider);
  if (auth.isLoggedOut()) return MeState::unauthenticated();
  if (auth.isLoggedIn()) {
    // The login sets state, so it is put off rather than run inside build. Both conditions are
    // tested again when it runs: a follower callback may have started a login by then, or the user
    // may have signed out.
    later("me login", [this] {
      if (state().is<me_state::Uninitialized>() && ref().read(authProvider).isLoggedIn()) login();
    });
  }
  return MeState::uninitialized();
}

// Begins a new turn, which overtakes the login or refresh still running.
void MeController::login() { launch(runLogin(this, beginTurn(sessions_), &ref().container()), "me login"); }

void MeController::logout() {
  // Comes before the state changes, so a suspended login finds its guard stale when it resumes and
  // cannot publish or store the account again.
  sessions_.supersede();
  const MeState current = state();
  // A repeated logout finds LoggedOut or Unauthenticated and does nothing, so the data kept in
  // LoggedOut survives and the cache is not cleared twice.
  current.match(
      [&](const me_state::Authenticated& s) {
        setState(MeState::loggedOut(s.backendData, s.uid));
        launch(clearLocalCache(ref().container()), "clear local cache");
      },
      [&](const me_state::Fetching&) {
        setState(MeState::unauthenticated());
        // The login may have stored the account already.
        launch(clearLocalCache(ref().container()), "clear local cache");
      },
      [&](const me_state::Uninitialized&) { setState(MeState::unauthenticated()); },
      [&](const me_state::AuthenticatedAnonymously&) { setState(MeState::unauthenticated()); },
      [](const me_state::Unauthenticated&) {}, [](const me_state::LoggedOut&) {});
}

void MeController::refreshCreator() {
  if (!state().isAuthenticated()) {
    me_controller::log().warning("ignoring refresh creator state=" + state().toString());
    return;
  }
  // Joins the current session instead of beginning a new turn, so a refresh does not overtake the
  // login it follows but still ends with it.
  launch(runRefresh(this, sessions_.current(guard()), &ref().container()), "me refresh");
}

void MeController::deltaUpdate(std::int64_t ownerId, Json resultDiff) {
  auto* container = &ref().container();
  // The session is taken when the delta is queued, not when it runs, so one queued before a logout
  // is dropped afterwards. runDeltaUpdate takes the guard and the diff by value, so its coroutine
  // does not depend on this lambda staying alive.
  updates_->add([self = this, session = sessions_.current(guard()), container, ownerId, diff = std::move(resultDiff)] {
    return runDeltaUpdate(self, session, container, ownerId, diff);
  });
}

// Stores the creator as one row. With `rawMap` that JSON is written as it is, which keeps fields
// that toJson would not write out. Without `fullUpdatedAt`, as for a delta, neither of the two
// full-fetch stamps is set here.
void MeController::writeToCache(LocalCacheDatabase& db, const CreatorFull& creator, const std::string& firebaseUid,
                                std::optional<Instant> fullUpdatedAt, const Json* rawMap, Instant now) {
  const auto started = std::chrono::steady_clock::now();
  CreatorFullWrapper w;
  w.id = creator.id;
  w.uid = creator.uid;
  w.name = creator.name;
  w.username = creator.username;
  w.createdAt = creator.createdAt;
  w.updatedAt = creator.updatedAt;
  w.data = rawMap ? rawMap->dump() : creator.toJson().dump();
  w.firebaseUid = firebaseUid;
  if (fullUpdatedAt) {
    w.fullUpdatedAt = fullUpdatedAt;
    w.fullCacheStoredAt = now;
  }
  db.writeTxn([&] { db.creatorFullWrappers().put(w); });
  me_controller::log().finest("cache-write creator_full-" + creator.uid +
                              " t=" + me_controller::msText(me_controller::elapsedMs(started)) + "ms");
}

// With preferCache the cached row is tried first, and a missing, unreadable or unparsable one
// falls through to the network; with network the cache is only written. The arguments are taken by
// value because the coroutine outlives the caller's temporaries.
QCoro::Task<CreatorFull> MeController::fetchCreator(state::WorkGuard session, state::Container* container,
                                                    CreatorSource source, std::string firebaseUid) {
  if (source == CreatorSource::preferCache) {
    std::optional<CreatorFull> cached;
    try {
      std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(*container, cacheDatabaseProvider);
      // Looked up by the sign-in's uid, as the creator's own id is not known before the account is
      // loaded.
      if (auto w = db->creatorFullWrappers().getBy(&CreatorFullWrapper::firebaseUid, firebaseUid)) {
        me_controller::log().info("found creator in cache");
        cached = CreatorFull::fromJson(Json::parse(w->data));
      }
    } catch (const std::exception& e) {
      me_controller::log().warning(std::string("Error reading from cache: ") + e.what());
    }
    // Stands outside the try above, whose handler for std::exception would swallow
    // SessionSuperseded and let the overtaken fetch go on.
    me_controller::throwIfSuperseded(session);
    if (cached) co_return CreatorFull(*cached);
  }
  std::shared_ptr<CreatorApiClient> api = container->read(creatorApiClientProvider);
  try {
    CreatorFull creator = co_await api->getMeDetailV2();
    me_controller::throwIfSuperseded(session);
    std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(*container, cacheDatabaseProvider);
    // Checked again because opening the database may suspend too. Nothing awaits between here and
    // the write, so a logout's cache clearing is not followed by a stale account being stored.
    me_controller::throwIfSuperseded(session);
    writeToCache(*db, creator, firebaseUid, creator.updatedAt, nullptr, container->read(clockProvider)->now());
    co_return CreatorFull(creator);
  } catch (const me_controller::SessionSuperseded&) {
    // Has to precede the std::exception handler, which would log an overtaken session as a fetch
    // error.
    throw;
  } catch (const ApiException& e) {
    if (e.statusCode() == 404) throw CreatorNotFoundException();
    me_controller::log().warning("error fetching creator: " + e.toString());
    me_controller::log().warning("error data: " + (e.data() ? e.data()->dump() : std::string("null")));
    // runLogin shows this exception's text in the account state, while other failures get a
    // general message there.
    throw CreatorFetchException(holderErrorText(e));
  } catch (const std::exception& e) {
    me_controller::log().warning(std::string("error fetching creator: ") + e.what());
    throw;
  }
}

// Publishes the creator as authenticated. If the account already is, its uid and user are kept and
// only the creator, live mode and cache flag change; otherwise, as after Fetching, they come from
// the arguments.
void MeController::updateCreatorState(MeController* self, const state::WorkGuard& session, state::Container* container,
                                      const CreatorFull& creator, const IdentityUserPtr& user, CreatorSource source) {
  // Outside the try, so that an overtaken session is not turned into CreatorDataCorrupt.
  me_controller::throwIfSuperseded(session);
  try {
    const MeState current = self->state();
    std::string uid = creator.uid;
    IdentityUserPtr firebaseUser = user;
    if (const auto* a = current.authenticatedOrNull()) {
      uid = a->uid;
      firebaseUser = a->firebaseUser;
    }
    const bool livemode = container->read(stripeLiveModeProvider);
    // The flag follows the source asked for: preferCache gives true even if the fetch fell through
    // to the network, and a later network pass sets it to false.
    self->setState(MeState::authenticated(uid, firebaseUser, creator, livemode, source == CreatorSource::preferCache));
  } catch (const std::exception& e) {
    me_controller::log().warning(std::string("Error updating creator state: ") + e.what());
    throw CreatorDataCorrupt();
  }
}

// Makes a preferCache pass and then a network pass. If the first succeeds, the second only
// freshens the data; if it fails, the second decides the outcome. With no cached row, a successful
// login therefore asks the backend twice.
QCoro::Task<> MeController::runLogin(MeController* self, state::WorkGuard session, state::Container* container) {
  const AuthState auth = container->read(authProvider);
  const auto* signedIn = auth.as<auth_state::LoggedIn>();
  if (!signedIn || !signedIn->firebaseUser) throw std::logic_error("unhandled " + auth.toString());
  const IdentityUserPtr user = signedIn->firebaseUser;
  if (user->isAnonymous()) {
    // An anonymous user ends here, without a backend or cache lookup.
    self->setState(MeState::authenticatedAnonymously(user));
    co_return;
  }
  self->setState(MeState::fetching());
  const std::string uid = user->uid().toStdString();
  try {
    // The failure is stored because co_await is not allowed inside a catch handler; the next
    // attempt has to run after the block has ended.
    std::exception_ptr firstFailure;
    try {
      CreatorFull creator = co_await fetchCreator(session, container, CreatorSource::preferCache, uid);
      updateCreatorState(self, session, container, creator, user, CreatorSource::preferCache);
    } catch (const me_controller::SessionSuperseded&) {
      throw;
    } catch (...) {
      firstFailure = std::current_exception();
    }
    if (!firstFailure) {
      try {
        CreatorFull fresh = co_await fetchCreator(session, container, CreatorSource::network, uid);
        updateCreatorState(self, session, container, fresh, user, CreatorSource::network);
      } catch (const me_controller::SessionSuperseded&) {
        throw;
      } catch (...) {
        // The first pass has already published a creator, so a failure here is only logged and the
        // account stays authenticated.
        me_controller::log().severe(
            errorTextOf(std::current_exception()) +
            " failed to do secondary network fetch creator from network, falling back to cache");
      }
      co_return;
    }
    me_controller::log().info("failed to fetch creator from cache");
    try {
      CreatorFull creator = co_await fetchCreator(session, container, CreatorSource::network, uid);
      updateCreatorState(self, session, container, creator, user, CreatorSource::network);
    } catch (const me_controller::SessionSuperseded&) {
      throw;
    } catch (...) {
      const std::exception_ptr failure = std::current_exception();
      me_controller::log().warning("failed to fetch creator from network " + errorTextOf(failure));
      std::string message = kUnknownCreatorFetchError;
      try {
        // Rethrown just to find its type: a CreatorFetchException supplies its own text, and other
        // failures keep the default message.
        std::rethrow_exception(failure);
      } catch (const CreatorFetchException& e) {
        message = e.what();
      } catch (...) {
      }
      // A fetch can fail after its session was overtaken, and its error must not replace the state
      // that the logout or newer login has set.
      if (!session.stale()) {
        self->setState(
            MeState::uninitialized(CreatorError::fetchFailure(message, container->read(clockProvider)->now())));
      }
      std::rethrow_exception(failure);
    }
  } catch (const me_controller::SessionSuperseded&) {
    me_controller::log().fine("login overtaken by a sign-out or a newer login, dropped");
  }
}

// Unlike a login, a refresh does not pass through Fetching, and a failure leaves the published
// account as it was before the error is passed on.
QCoro::Task<> MeController::runRefresh(MeController* self, state::WorkGuard session, state::Container* container) {
  const me_state::Authenticated* a = self->state().authenticatedOrNull();
  if (!a) co_return;
  // Copied before the first await, since `a` points into the state, which may be replaced while
  // the fetch is suspended.
  const IdentityUserPtr user = a->firebaseUser;
  me_controller::log().info("refreshing creator...");
  try {
    CreatorFull creator = co_await fetchCreator(session, container, CreatorSource::network, user->uid().toStdString());
    updateCreatorState(self, session, container, creator, user, CreatorSource::network);
  } catch (const me_controller::SessionSuperseded&) {
    me_controller::log().fine("refresh overtaken by a sign-out or a newer login, dropped");
  } catch (...) {
    me_controller::log().warning("failed to refresh creator " + errorTextOf(std::current_exception()));
    throw;
  }
}

QCoro::Task<> MeController::runDeltaUpdate(MeController* self, state::WorkGuard session, state::Container* container,
                                           std::int64_t ownerId, Json resultDiff) {
  const auto started = std::chrono::steady_clock::now();
  if (session.stale() || !self->state().isAuthenticated()) {
    me_controller::log().warning("not authenticated, ignoring deltaUpdate...");
    co_return;
  }
  std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(*container, cacheDatabaseProvider);
  // The same test again, because the account may have signed out while the database was awaited.
  if (session.stale() || !self->state().isAuthenticated()) {
    me_controller::log().warning("not authenticated, ignoring deltaUpdate...");
    co_return;
  }
  const std::optional<CreatorFullWrapper> cached = db->creatorFullWrappers().get(ownerId);
  // A delta holds only changes, so without a stored row there is nothing to complete it with.
  if (!cached) {
    me_controller::log().warning("creator wrapper not found " + std::to_string(ownerId) + ", dropping deltaUpdate");
    co_return;
  }
  // Starts from the stored JSON rather than the published creator: a row with name A and username
  // u, merged with a diff of name B, becomes name B and username u.
  const Json merged = deepMerge(Json::parse(cached->data), resultDiff);
  // A merge that no longer parses leaves state and cache as they were.
  const CreatorFull creator = CreatorFull::fromJson(merged);
  // The dereference relies on the check after the await, as nothing suspends in between. The copy
  // stays valid when setState replaces the state.
  const me_state::Authenticated current = *self->state().authenticatedOrNull();
  self->setState(
      MeState::authenticated(current.uid, current.firebaseUser, creator, current.forceStripeLivemode, current.isCache));
  // Passes the merged JSON itself, so the next delta builds on the whole document, and no
  // full-fetch time, since this was not a full fetch.
  writeToCache(*db, creator, current.firebaseUser->uid().toStdString(), std::nullopt, &merged,
               container->read(clockProvider)->now());
  me_controller::log().finest("deltaUpdate creator_full-" + creator.uid +
                              " t=" + me_controller::msText(me_controller::elapsedMs(started)) + "ms");
}

const state::NotifierProvider<MeController> meProvider("meProvider", state::Lifetime::KeepAlive);

}  // namespace vorlane
