#include "app/ui/sse/sse_ui_model.h"

#include <exception>
#include <string>

#include "app/platform/identity_service.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/identity_service_provider.h"
#include "app/state/sse/sse_state_controller.h"
#include "app/ui/sse/sse_reconnect_watch.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

void SSEUIModel::attach(state::Container& container) {
  subscription_.emplace(watchFinalSseFailures(container, sseStateProvider, [this] { emit finalFailure(); }));
}

void SSEUIModel::reconnect() {
  if (container_) launch(checkSignInAndReconnect(this, guard(), container_), "sse reconnect");
}

// A stream refused for its token fails the same way six times over: the cached ID token is not
// trusted, the service is asked for a new one. A refusal ends the sign-in in the identity service,
// whose user stream takes the flow to the sign-in page; a service out of reach keeps the user.
QCoro::Task<> SSEUIModel::checkSignInAndReconnect(SSEUIModel* self, state::WorkGuard alive,
                                                  state::Container* container) {
  IdentityUserPtr user;
  if (const auto* signedIn = container->read(meProvider).authenticatedOrNull()) user = signedIn->firebaseUser;
  bool failed = false;
  if (user) {
    try {
      co_await user->idToken(true);
    } catch (const std::exception& e) {
      Logger::get("sse_ui").warning(std::string("sign-in check before reconnecting failed: ") + e.what());
      failed = true;
    }
  }
  if (alive.expired() || !self->container_) co_return;
  // Ended: the user stream takes it from here, and a stream opened now would only be refused.
  if (failed && self->container_->read(identityServiceProvider)->currentUser() != user) co_return;
  self->container_->invalidate(sseStateProvider);
}

}  // namespace vorlane

#include "moc_sse_ui_model.cpp"
