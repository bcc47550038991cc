/*
 * Turns each sign-in state into a snapshot of the page and times the reveal of its QR code.
 * attach() subscribes to authProvider, and every state it delivers goes through build(), which
 * maps it with QRCodeLoginView::of, signals only a changed snapshot and schedules the reveal when
 * a code is shown. retry() works from the provider's current state instead of the snapshot,
 * because it needs the error and the user or token of the failed step, which the view does not
 * carry.
 */
#include "app/ui/auth/qr_code_login_model.h"

#include "app/state/auth/auth_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace qr_code_login {
namespace {
Logger& log() { return Logger::get("qr_code_login"); }

QRCodeLoginView loadingView() { return {}; }
QRCodeLoginView errorView(const char* title, const std::string& message) {
  return {QRCodeLoginKinds::View::Error, QString::fromUtf8(title), QString::fromStdString(message), {}};
}
}  // namespace
}  // namespace qr_code_login

QRCodeLoginView QRCodeLoginView::of(const AuthState& state) {
  // The first handler takes the states not listed here, so they show as loading.
  return state.matchOr(
      [] { return qr_code_login::loadingView(); },
      [](const auth_state::LoggingInAnonymous& s) {
        return s.error ? qr_code_login::errorView("Failed to sign in anonymously", s.error->text())
                       : qr_code_login::loadingView();
      },
      [](const auth_state::FetchingLoginToken& s) {
        return s.error ? qr_code_login::errorView("Failed to fetch login token", s.error->text())
                       : qr_code_login::loadingView();
      },
      // An expired token keeps its code on screen: the error is not shown.
      [](const auth_state::WaitingForVerification& s) {
        return QRCodeLoginView{QRCodeLoginKinds::View::Qr, {}, {}, QString::fromStdString(s.loginToken)};
      },
      [](const auth_state::FetchingAuthToken& s) {
        return s.error ? qr_code_login::errorView("Failed to fetch auth token", s.error->text())
                       : qr_code_login::loadingView();
      },
      [](const auth_state::LoggingInWithCustomToken& s) {
        return s.error ? qr_code_login::errorView("Failed to sign in with custom token", s.error->text())
                       : qr_code_login::loadingView();
      });
}

QRCodeLoginModel::QRCodeLoginModel(QObject* parent) : QRCodeLoginKinds(parent) {}

QRCodeLoginModel::~QRCodeLoginModel() = default;

void QRCodeLoginModel::attach(state::Container& container) {
  subscription_ = container.listen(
      authProvider, [this](const AuthState&, const AuthState& next) { build(next); }, true);
}

// Every new sign-in state is a build of the page; the QR code hides again on each.
void QRCodeLoginModel::build(const AuthState& state) {
  qr_code_login::log().fine("Building QRCodeLogin");
  QRCodeLoginView next = QRCodeLoginView::of(state);
  // Read before next is moved into state_, after which next no longer holds the view.
  const bool qr = next.view == View::Qr;
  // A later build restarts the wait.
  const state::WorkGuard reveal = reveals_.begin(guard());
  // Hidden before stateChanged goes out, so that its handlers do not meet a new code that still
  // counts as revealed.
  setQrRevealed(false);
  if (next != state_) {
    state_ = std::move(next);
    emit stateChanged();
  }
  // The turn above is taken even for a view without a code: if a code is built at 0 ms and an
  // error at 400 ms, the reveal due at 1000 ms belongs to the earlier turn.
  if (!qr) return;
  later(kRevealDelay, reveal, [this] { setQrRevealed(true); });
}

void QRCodeLoginModel::setQrRevealed(bool revealed) {
  if (revealed == qrRevealed_) return;
  qrRevealed_ = revealed;
  emit qrRevealedChanged();
}

bool QRCodeLoginModel::retry() {
  if (!container_) return false;
  auto& auth = container_->notifier(authProvider);
  // A copy, so the references the handlers get stay valid while the notifier's call changes the
  // state.
  const AuthState state = container_->read(authProvider);
  const auto uiDelay = std::optional<Duration>(kSignInRetryDelay);
  std::optional<QCoro::Task<>> task =
      state.matchOr([]() -> std::optional<QCoro::Task<>> { return std::nullopt; },
                    [&](const auth_state::LoggingInAnonymous& s) -> std::optional<QCoro::Task<>> {
                      if (!s.error) return std::nullopt;
                      return auth.loginAnonyously(uiDelay);
                    },
                    [&](const auth_state::FetchingLoginToken& s) -> std::optional<QCoro::Task<>> {
                      // Only this kind of token error can be retried; with another one the page
                      // shows the error and retry() returns false.
                      if (!s.error || !s.error->is<login_token_error::FailedToFetchLoginToken>()) return std::nullopt;
                      return auth.fetchLoginToken(s.firebaseAnonymousUser, uiDelay);
                    },
                    [&](const auth_state::FetchingAuthToken& s) -> std::optional<QCoro::Task<>> {
                      if (!s.error) return std::nullopt;
                      return auth.fetchAuthToken(s.firebaseAnonymousUser, s.uid, uiDelay);
                    },
                    [&](const auth_state::LoggingInWithCustomToken& s) -> std::optional<QCoro::Task<>> {
                      if (!s.error) return std::nullopt;
                      return auth.loginWithCustomToken(s.customToken, s.firebaseAnonymousUser, uiDelay);
                    });
  // No task means that no step was started, and the caller learns it from the false.
  if (!task) return false;
  launch(std::move(*task), "sign-in retry");
  return true;
}

}  // namespace vorlane

#include "moc_qr_code_login_model.cpp"
