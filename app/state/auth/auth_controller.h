#pragma once

// The sign-in state machine: an anonymous sign-in, a login token shown as a QR code, its approval
// on the verification stream, the custom token it is exchanged for, and the signed-in user. It
// follows the sign-in service's user stream, and the verification stream of the code it shows
// until the code is answered or expires, and publishes where the sign-in stands.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "app/api/repositories/login_token_repository.h"
#include "app/platform/identity_service.h"
#include "app/state/auth/auth_state.h"
#include "app/state/container.h"
#include "app/utils/instant.h"

namespace vorlane {

// What the retry buttons of the sign-in screens pass as uiDelay.
inline constexpr Duration kSignInRetryDelay = std::chrono::milliseconds(500);
// How long a GraphQL step of the sign-in waits for a usable answer before it fails.
inline constexpr Duration kSignInStepTimeout = std::chrono::seconds(10);

class AuthController : public state::StateHolder<AuthState> {
 public:
  AuthController();
  ~AuthController() override;

  // Starts following the sign-in service's user stream; called once, when the holder is built.
  void startListener();

  // Each step first publishes its in-progress state (clearing any error), then waits uiDelay if
  // given, then works. A failed step keeps in its state what a retry of it needs.
  QCoro::Task<> loginAnonyously(std::optional<Duration> uiDelay = std::nullopt);
  // Completes once the request is sent; the answer is handled when it comes.
  QCoro::Task<> fetchLoginToken(IdentityUserPtr firebaseAnonymousUser, std::optional<Duration> uiDelay = std::nullopt);
  // The phone's answer to the code shown. Raises "unhandled <variant>" outside
  // waitingForVerification.
  void onLoginTokenUpdate(bool verified);
  // Completes once the request is sent; the answer is handled when it comes.
  QCoro::Task<> fetchAuthToken(IdentityUserPtr firebaseAnonymousUser, std::string uid,
                               std::optional<Duration> uiDelay = std::nullopt);
  QCoro::Task<> loginWithCustomToken(std::string customToken, IdentityUserPtr firebaseAnonymousUser,
                                     std::optional<Duration> uiDelay = std::nullopt);
  // Signs out of the sign-in service; the rest follows from the user stream.
  QCoro::Task<> signOut();
  // Stops following the user stream.
  void dispose();

 protected:
  AuthState build() override;
  // Every state goes out through here: it also decides which verification stream is followed.
  void publish(AuthState next);

 private:
  struct Impl;
  state::WorkGuard beginStep();
  void handleUser(const IdentityUserPtr& user);
  QCoro::Task<> answerLoginToken(state::WorkGuard ticket, IdentityUserPtr user, api::ResponseStreamPtr stream,
                                 std::shared_ptr<Delay> delay);
  QCoro::Task<> answerAuthToken(state::WorkGuard ticket, IdentityUserPtr user, std::string uid,
                                api::ResponseStreamPtr stream, std::shared_ptr<Delay> delay);

  std::unique_ptr<Impl> d_;
};

extern const state::NotifierProvider<AuthController> authProvider;
// The login-token mutations, through the client of the moment: made with the other repositories
// (repositories/repository_providers.cpp), above the client, which follows the sign-in.
extern const state::Provider<std::shared_ptr<api::LoginTokenRepository>> loginTokenRepositoryProvider;

}  // namespace vorlane
