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
  subscription_.emplace(watchFinalSseFailures(
      container, sseStateProvider, [this] { launch(tellFinalFailure(this, guard()), "sse final failure"); }));
}

void SSEUIModel::reconnectAfter(QObject* dialog) {
  if (!dialog) return;
  dialogShown_ = true;
  connect(dialog, SIGNAL(finished(QVariant)), this, SLOT(reconnect()));
}

void SSEUIModel::reconnect() {
  if (container_) launch(checkSignInAndReconnect(this, guard()), "sse reconnect");
}

IdentityUserPtr SSEUIModel::signedInUser() const {
  const auto* signedIn = container_ ? container_->read(meProvider).authenticatedOrNull() : nullptr;
  return signedIn ? signedIn->firebaseUser : IdentityUserPtr();
}

// A stream refused for its token fails the same way six times over: the cached ID token is not
// trusted, the service is asked for a new one. A refusal ends the sign-in in the identity service,
// whose user stream takes the flow to the sign-in page; a service out of reach keeps the user.
QCoro::Task<bool> SSEUIModel::freshTokenRefused(IdentityUserPtr user) {
  if (!user) co_return false;
  try {
    co_await user->idToken(true);
    co_return false;
  } catch (const std::exception& e) {
    Logger::get("sse_ui").warning(std::string("sign-in check of the event stream failed: ") + e.what());
  }
  co_return true;
}

bool SSEUIModel::signInEnded(const IdentityUserPtr& checked) const {
  return container_->read(identityServiceProvider)->currentUser() != checked;
}

// A stream that gave up while the service ended the sign-in: the sign-in page follows, and a
// dialog about the network would only stand in front of it.
QCoro::Task<> SSEUIModel::tellFinalFailure(SSEUIModel* self, state::WorkGuard alive) {
  const IdentityUserPtr user = self->signedInUser();
  const bool refused = co_await freshTokenRefused(user);
  if (alive.expired() || !self->container_) co_return;
  if (refused && self->signInEnded(user)) co_return;
  self->dialogShown_ = false;
  emit self->finalFailure();
  if (alive.expired() || self->dialogShown_) co_return;
  // Whatever kept the dialog from showing, the stream is not left without a way back.
  Logger::get("sse_ui").warning("no reconnect dialog could be shown: reconnecting at once");
  self->reconnect();
}

QCoro::Task<> SSEUIModel::checkSignInAndReconnect(SSEUIModel* self, state::WorkGuard alive) {
  const IdentityUserPtr user = self->signedInUser();
  const bool refused = co_await freshTokenRefused(user);
  if (alive.expired() || !self->container_) co_return;
  // Ended: the user stream takes it from here, and a stream opened now would only be refused.
  if (refused && self->signInEnded(user)) co_return;
  self->container_->invalidate(sseStateProvider);
}

}  // namespace vorlane

#include "moc_sse_ui_model.cpp"
