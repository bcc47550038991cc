/*
 * Moves sign-in along from two sources, the identity service's user stream and the verification
 * stream of the code shown. In handleUser() a null user leads to an anonymous sign-in and an
 * anonymous user to a login token; an approved token is exchanged for a custom token, and signing
 * in with that brings the final user on the same stream. States go out through publish(), which
 * also ties the verification subscription to the state. Each step takes a ticket from the shared
 * Impl::steps, which outdates earlier steps, and must test it after a suspension before touching
 * the holder.
 */
#include "app/state/auth/auth_controller.h"

#include <functional>
#include <stdexcept>
#include <utility>

#include "app/api/graphql/first_answer.h"
#include "app/state/auth/sign_in_followers.h"
#include "app/state/auth/verification_sse_state_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/identity_service_provider.h"
#include "app/state/storage/storage_repository_provider.h"
#include "app/utils/async.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace auth_controller {
namespace {

Logger& log() { return Logger::get("auth_controller"); }

// A step's answer within the step's limit. A failure raised on the stream (no answer in time)
// reads as a link failure, so the step fails as on any other.
QCoro::Task<std::optional<api::GraphqlResponse>> stepAnswer(api::ResponseStreamPtr stream,
                                                            std::shared_ptr<Delay> delay) {
  // Only exceptions become a link failure; an empty optional passes through unchanged and is later
  // logged as a request that ended without an answer.
  try {
    std::optional<api::GraphqlResponse> response =
        co_await api::firstAnswer(std::move(stream), std::move(delay), kSignInStepTimeout);
    co_return response;
  } catch (const std::exception& e) {
    api::GraphqlResponse failed;
    failed.dataSource = DataSource::Link;
    failed.linkException = e.what();
    co_return std::optional<api::GraphqlResponse>(std::move(failed));
  }
}

// Takes the first error whose message parses as a backend record and skips those before it that do
// not. When the result is empty, the error text shown carries no code.
std::optional<BackendErrorMessage> backendRecordOf(const std::optional<api::GraphqlResponse>& response) {
  if (!response || !response->graphqlErrors) return std::nullopt;
  for (const auto& error : *response->graphqlErrors) {
    if (auto record = BackendErrorMessage::fromJsonText(error.message)) return record;
  }
  return std::nullopt;
}

// Errors a and b without a link failure read "graphqlErrors=[a, b] linkException=null" before
// redaction. Callers also come here when the response had no errors but its data was missing or
// unreadable, so both parts can be empty.
void logFailedResponse(const std::string& what, const std::optional<api::GraphqlResponse>& response) {
  if (!response) {
    log().severe(what + ": the request ended without an answer");
    return;
  }
  std::string errors;
  if (response->graphqlErrors) {
    for (const auto& e : *response->graphqlErrors) errors += (errors.empty() ? "" : ", ") + e.message;
  }
  log().severe(redactForLog(what + ": graphqlErrors=[" + errors +
                            "] linkException=" + response->linkException.value_or("null")));
}

bool usable(const std::optional<api::GraphqlResponse>& response) {
  return response && !response->hasErrors() && response->data;
}

// Rethrows to sort the failure by type. The IdentityError handler must stand first, or the general
// one could take its errors and lose the code. Other exception types would leave this function,
// but callers store only std::exception.
AuthError errorOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const IdentityError& e) {
    log().severe(redactForLog("sign-in failed: " + e.code() + " " + e.what()));
    return AuthError::firebaseError(e.code());
  } catch (const std::exception& e) {
    log().severe(redactForLog(std::string("sign-in failed: ") + e.what()));
    return AuthError::unknownError(e.what());
  }
}

}  // namespace
}  // namespace auth_controller

struct AuthController::Impl {
  std::shared_ptr<void> userSub;
  // A step begun, or a new user from the stream, supersedes the steps under way.
  state::WorkTurns steps;
  // Raised by a null user and lowered only once a clearing has finished in a step that is still
  // current, so an anonymous sign-in that follows an interrupted clearing does it again.
  bool clearCacheBeforeSignIn = false;
  // The verification stream of the code shown, while it is neither answered nor expired.
  std::optional<VerificationKey> verifying;
  // Goes with verifying: publish() changes the two together, so a subscription is held only while
  // verifying has a key.
  state::Subscription verification;
};

AuthController::AuthController() : d_(std::make_unique<Impl>()) {}
AuthController::~AuthController() = default;

// What a step checks after each suspension: the holder lives, no newer user came from the stream
// and no newer step began (a retry).
state::WorkGuard AuthController::beginStep() { return beginTurn(d_->steps); }

AuthState AuthController::build() {
  auth_controller::log().fine("building auth state");
  startListener();
  return AuthState::uninitialized();
}

void AuthController::startListener() {
  auth_controller::log().info("starting listener");
  std::shared_ptr<IdentityService> identity = ref().read(identityServiceProvider);
  // The callback captures this, which may be gone when a user arrives, so the weak token is tested
  // before anything else.
  std::weak_ptr<void> alive = aliveToken();
  d_->userSub = identity->listenUsers([this, alive](const IdentityUserPtr& user) {
    if (alive.expired()) return;
    guardedCall("auth_controller user stream", [&] { handleUser(user); });
  });
}

// None of the states published here is waitingForVerification, so publish() also drops the stream
// of a code shown for the previous user. Followers hear nothing of an anonymous user.
void AuthController::handleUser(const IdentityUserPtr& user) {
  // Whatever was under way belongs to the previous user: its results are dropped.
  d_->steps.supersede();
  if (!user) {
    // The cache may hold the last account's pages: it is emptied before anyone signs in again.
    d_->clearCacheBeforeSignIn = true;
    publish(AuthState::loggedOut());
    ref().read(signInFollowersProvider)->signedOut();
    launch(loginAnonyously(), "anonymous sign-in");
  } else if (user->isAnonymous()) {
    publish(AuthState::loggedInAnonymous(user));
    launch(fetchLoginToken(user), "login token");
  } else {
    publish(AuthState::loggedIn(user));
    ref().read(signInFollowersProvider)->signedIn();
  }
}

void AuthController::dispose() { d_->userSub.reset(); }

void AuthController::publish(AuthState next) {
  const auto* waiting = next.as<auth_state::WaitingForVerification>();
  std::optional<VerificationKey> key;
  // An expired code is replaced at once: nothing is followed for it.
  if (waiting && !waiting->error) key = VerificationKey{waiting->loginTokenUid, waiting->loginToken};
  // Publishing the same code again keeps its stream. Otherwise the old subscription goes first:
  // moving from code A to fetchingLoginToken empties the key and drops A's subscription, and a
  // later code B gets its own.
  if (key != d_->verifying) {
    d_->verification = {};
    d_->verifying = key;
    // Its stream opens before the code shows, so that the page's work waits for the request.
    if (key) {
      d_->verification = ref().container().listen(
          verificationSseStateProvider(*key),
          [this, key = *key](const VerificationSSEState& previous, const VerificationSSEState& now) {
            // Acts once, on the change from no answer to an answer. The field is an optional, so a
            // stored false counts as an answer too.
            if (previous.verified || !now.verified) return;
            if (*now.verified) {
              onLoginTokenUpdate(true);
              return;
            }
            // Out of the flush that tells of it, where listeners would hear only the fetch of the
            // next code, never the expiry.
            later("expired code", [this, key] {
              // Another state may have been published by now. The key test keeps a late expiry
              // from hitting a newer code, or from throwing in onLoginTokenUpdate() when no code
              // is waiting.
              if (d_->verifying == key) onLoginTokenUpdate(false);
            });
          });
    }
  }
  // Must come last: waiting points into next, whose contents are given away here.
  setState(std::move(next));
}

QCoro::Task<> AuthController::loginAnonyously(std::optional<Duration> uiDelay) {
  // Taken before the first suspension, so that older steps are outdated at once: after two quick
  // retries, the first stops at its next ticket check.
  const state::WorkGuard ticket = beginStep();
  publish(auth_state::LoggingInAnonymous{std::nullopt});
  std::shared_ptr<Delay> delay = ref().read(delayProvider);
  std::shared_ptr<IdentityService> identity = ref().read(identityServiceProvider);
  state::Container* container = &ref().container();
  if (uiDelay) {
    co_await delay->wait(*uiDelay);
    if (ticket.stale()) co_return;
  }
  if (d_->clearCacheBeforeSignIn) {
    co_await clearGraphqlCache(*container);
    if (ticket.stale()) co_return;
    d_->clearCacheBeforeSignIn = false;
  }
  auth_controller::log().finer("authenticating with firebase anonymously");
  // The exception is stored rather than handled in the catch block, so that the ticket is tested
  // first: an outdated failure is neither logged nor published.
  std::exception_ptr failure;
  try {
    co_await identity->signInAnonymously();
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  // A success goes on from the user stream.
  if (!failure || ticket.stale()) co_return;
  publish(auth_state::LoggingInAnonymous{auth_controller::errorOf(failure)});
}

QCoro::Task<> AuthController::fetchLoginToken(IdentityUserPtr user, std::optional<Duration> uiDelay) {
  const state::WorkGuard ticket = beginStep();
  publish(auth_state::FetchingLoginToken{user, std::nullopt});
  std::shared_ptr<Delay> delay = ref().read(delayProvider);
  std::shared_ptr<api::LoginTokenRepository> repository = ref().read(loginTokenRepositoryProvider);
  if (uiDelay) {
    co_await delay->wait(*uiDelay);
    if (ticket.stale()) co_return;
  }
  // The answer is awaited in a task of its own, so this one ends once the request is out. It
  // carries the same ticket, so a retry or a new user still outdates it.
  launch(answerLoginToken(ticket, user, repository->createLoginToken(), delay), "login token answer");
}

QCoro::Task<> AuthController::answerLoginToken(state::WorkGuard ticket, IdentityUserPtr user,
                                               api::ResponseStreamPtr stream, std::shared_ptr<Delay> delay) {
  std::optional<api::GraphqlResponse> response =
      co_await auth_controller::stepAnswer(std::move(stream), std::move(delay));
  if (ticket.stale()) co_return;
  if (auth_controller::usable(response)) {
    // The data may still not read as the expected type; that case falls through to the same
    // failure path as an answer with errors.
    const auto data = response->dataAs<gql::GCreateLoginTokenData>();
    if (data) {
      auth_controller::log().finer("waiting for verification");
      publish(auth_state::WaitingForVerification{user, data->createLoginToken().token(), data->createLoginToken().uid(),
                                                 std::nullopt});
      co_return;
    }
  }
  auth_controller::logFailedResponse("failed to fetch login token", response);
  publish(auth_state::FetchingLoginToken{
      user, LoginTokenError::failedToFetchLoginToken(auth_controller::backendRecordOf(response))});
}

void AuthController::onLoginTokenUpdate(bool verified) {
  const auto* waiting = state().as<auth_state::WaitingForVerification>();
  if (!waiting) throw std::runtime_error("unhandled " + state().variantName());
  // A copy, because waiting points into the current state, which the calls below replace.
  const auth_state::WaitingForVerification current = *waiting;
  if (verified) {
    launch(fetchAuthToken(current.firebaseAnonymousUser, current.loginTokenUid), "auth token");
    return;
  }
  // This state carries an error, so publish() finds no key and drops the old code's subscription
  // before the next fetch begins.
  publish(auth_state::WaitingForVerification{current.firebaseAnonymousUser, current.loginToken, current.loginTokenUid,
                                             LoginTokenError::tokenExpired()});
  // An expired code is of no use to anyone: a new one for the same anonymous user.
  launch(fetchLoginToken(current.firebaseAnonymousUser), "login token after expiry");
}

QCoro::Task<> AuthController::fetchAuthToken(IdentityUserPtr user, std::string uid, std::optional<Duration> uiDelay) {
  const state::WorkGuard ticket = beginStep();
  publish(auth_state::FetchingAuthToken{user, uid, std::nullopt});
  std::shared_ptr<Delay> delay = ref().read(delayProvider);
  std::shared_ptr<api::LoginTokenRepository> repository = ref().read(loginTokenRepositoryProvider);
  if (uiDelay) {
    co_await delay->wait(*uiDelay);
    if (ticket.stale()) co_return;
  }
  gql::GGenerateAuthTokenVarsBuilder vars;
  vars.generate_in().set_uid(uid);
  launch(answerAuthToken(ticket, user, uid, repository->generateAuthToken(vars), delay), "auth token answer");
}

QCoro::Task<> AuthController::answerAuthToken(state::WorkGuard ticket, IdentityUserPtr user, std::string uid,
                                              api::ResponseStreamPtr stream, std::shared_ptr<Delay> delay) {
  std::optional<api::GraphqlResponse> response =
      co_await auth_controller::stepAnswer(std::move(stream), std::move(delay));
  if (ticket.stale()) co_return;
  if (auth_controller::usable(response)) {
    if (const auto data = response->dataAs<gql::GGenerateAuthTokenData>()) {
      std::string customToken = data->generateAuthToken().custom_firebase_token();
      // The call begins a new step and so makes this ticket stale; nothing after it may depend on
      // the ticket.
      co_await loginWithCustomToken(std::move(customToken), user);
      co_return;
    }
  }
  auth_controller::logFailedResponse("failed to fetch auth token", response);
  publish(auth_state::FetchingAuthToken{
      user, uid, AuthTokenError::failedToFetchAuthToken(auth_controller::backendRecordOf(response))});
}

// The user passed in is still the anonymous one, kept for the state and a retry; the account's
// user arrives on the user stream.
QCoro::Task<> AuthController::loginWithCustomToken(std::string customToken, IdentityUserPtr user,
                                                   std::optional<Duration> uiDelay) {
  const state::WorkGuard ticket = beginStep();
  publish(auth_state::LoggingInWithCustomToken{user, customToken, std::nullopt});
  std::shared_ptr<Delay> delay = ref().read(delayProvider);
  std::shared_ptr<IdentityService> identity = ref().read(identityServiceProvider);
  if (uiDelay) {
    co_await delay->wait(*uiDelay);
    if (ticket.stale()) co_return;
  }
  auth_controller::log().finer("authenticating with custom token");
  std::exception_ptr failure;
  try {
    co_await identity->signInWithCustomToken(QString::fromStdString(customToken));
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  // A success goes on from the user stream.
  if (!failure || ticket.stale()) co_return;
  publish(auth_state::LoggingInWithCustomToken{user, customToken, auth_controller::errorOf(failure)});
}

// Publishes nothing itself: a null user from the stream takes the loggedOut branch of
// handleUser(). No ticket is needed, since nothing of the holder is touched after the suspension.
QCoro::Task<> AuthController::signOut() {
  std::shared_ptr<IdentityService> identity = ref().read(identityServiceProvider);
  co_await identity->signOut();
}

const state::NotifierProvider<AuthController> authProvider("authProvider", state::Lifetime::KeepAlive);

}  // namespace vorlane
