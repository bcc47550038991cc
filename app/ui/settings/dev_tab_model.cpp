/*
 * Builds the developer tab's view from the sign-in, account, settings and simulation providers,
 * and fetches the ID token that the tab can copy. A change in any of the four runs update(), which
 * asks for a token only when the user differs, then publishes a whole new view. The token's answer
 * comes later through requestToken() and publishes again. The view carries the token's status
 * alone; copyToken() reads the token itself from the model.
 */
#include "app/ui/settings/dev_tab_model.h"

#include <exception>
#include <utility>

#include "app/platform/clipboard.h"
#include "app/platform/identity_service.h"
#include "app/state/auth/auth_controller.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/clipboard_provider.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/state/version/version_controller.h"
#include "app/state/workspace/workspace_selector.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/utils/async.h"
#include "app/utils/clock.h"

namespace vorlane {

// Holds its own references and its own copy of the token and takes no guard, so the clipboard is
// still cleared after the tab has closed. If other text is copied at 30 s, the comparison at 60 s
// fails and that text stays.
QCoro::Task<> clearCopiedTokenLater(std::shared_ptr<Clipboard> clipboard, std::shared_ptr<Delay> delay, QString token) {
  co_await delay->wait(kCopiedTokenLifetime);
  // Whatever the user copied since is left alone.
  if (clipboard->text() == token) clipboard->clear();
}

DevTabModel::DevTabModel(QObject* parent) : DevTabKinds(parent) {}
DevTabModel::~DevTabModel() = default;

void DevTabModel::attach(state::Container& container) {
  // One handler serves all four providers; it ignores the values passed in because update() reads
  // them from the container.
  auto again = [this](const auto&, const auto&) { update(); };
  subscriptions_.push_back(container.listen(authProvider, again));
  subscriptions_.push_back(container.listen(meProvider, again));
  subscriptions_.push_back(container.listen(localSettingsStateProvider, again));
  subscriptions_.push_back(container.listen(nonSuperCreatorSimulatorProvider, again));
  try {
    const PackageInfo& info = container.read(packagenInfoStateProvider);
    // Version 1.2.0 with build number 34 reads "1.2.0 (34)".
    hubVersion_ = QString::fromStdString(info.version) + " (" + QString::fromStdString(info.buildNumber) + ")";
  } catch (const std::exception&) {
    // Nothing is shown until the version is read.
  }
  update();
}

void DevTabModel::update() {
  const auto* signedIn = container_->read(authProvider).as<auth_state::LoggedIn>();
  const std::shared_ptr<IdentityUser> user = signedIn ? signedIn->firebaseUser : nullptr;
  // Users are compared by pointer, with null for signed out, so a change of settings or account
  // data does not ask for the token again.
  if (user != tokenUser_) {
    // A new sign-in state builds the page anew: the old token is dropped and a new one asked for.
    tokenUser_ = user;
    token_.reset();
    tokenStatus_ = TokenStatus::Requesting;
    // Begun even when there is no user: this makes an earlier request stale, so a late answer for
    // the previous user cannot be stored after sign-out.
    const state::WorkGuard request = tokenRequests_.begin(guard());
    if (user) launch(requestToken(user, request), "developer tab token");
  }
  publish();
}

void DevTabModel::publish() {
  state::Container& c = *container_;
  const AuthState& auth = c.read(authProvider);
  DevTabView next;
  next.loggedIn = auth.is<auth_state::LoggedIn>();
  next.authStateName = QString::fromStdString(auth.variantName());
  next.tokenStatus = tokenStatus_;
  next.hubVersion = hubVersion_;
  const auto* me = c.read(meProvider).authenticatedOrNull();
  // Taken from the account's backend data, so switching the simulation on does not lock the user
  // out of the controls that need this flag.
  next.ownSuperCreator = me != nullptr && me->backendData.isSupercreator;
  const auto* settings = c.read(localSettingsStateProvider).loaded();
  next.forceStripeLivemode = settings != nullptr && settings->forceStripeLivemode;
  next.simulateNonSuperCreator = c.read(nonSuperCreatorSimulatorProvider);
  if (replaceSnapshot(state_, std::move(next))) emit stateChanged();
}

QCoro::Task<> DevTabModel::requestToken(std::shared_ptr<IdentityUser> user, state::WorkGuard request) {
  std::optional<QString> token;
  try {
    token = co_await user->idToken();
  } catch (const std::exception&) {
    // The reason may quote the token's request: it is not logged.
  }
  // Tested before any member is touched, because the wait may end after the page is gone or after
  // another user has signed in.
  if (request.stale()) co_return;
  // An empty token counts as a failed request, so a stored token is never empty.
  if (token && token->isEmpty()) token.reset();
  token_ = std::move(token);
  tokenStatus_ = token_ ? TokenStatus::Received : TokenStatus::Failed;
  publish();
}

void DevTabModel::setForceStripeLivemode(bool on) {
  // The flag is the one last published; it stays false until the account has loaded, and until
  // then the switch has no effect.
  if (!container_ || !state_.ownSuperCreator) return;
  launch(container_->notifier(localSettingsStateProvider).setForceStripeLivemode(on), "developer tab");
  container_->notifier(meProvider).refreshCreator();
}

void DevTabModel::setSimulateNonSuperCreator(bool on) {
  if (!container_) return;
  // Nothing is published here: the listener from attach() sees the change and runs update().
  container_->notifier(nonSuperCreatorSimulatorProvider).set(on);
}

void DevTabModel::copyToken(QQuickItem* context) {
  if (!container_ || !state_.ownSuperCreator || tokenStatus_ == TokenStatus::Requesting) return;
  // The status is no longer Requesting at this point, so a missing token means that the request
  // failed, and the user is told instead of finding an old clipboard.
  if (!token_) {
    spawnErrorToast(context, QStringLiteral("The ID token could not be obtained; nothing was copied."),
                    QStringLiteral("Copy Token"));
    return;
  }
  std::shared_ptr<Clipboard> clipboard = container_->read(clipboardProvider);
  clipboard->setText(*token_, /*sensitive*/ true);
  launch(clearCopiedTokenLater(clipboard, container_->read(delayProvider), *token_), "developer tab clipboard");
  spawnGeneralToast(context, QStringLiteral("Token Copied to Clipboard"));
}

}  // namespace vorlane

#include "moc_dev_tab_model.cpp"
