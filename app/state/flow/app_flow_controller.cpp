/*
 * Moves the window and the flow state between landing, sign-in page and main window.
 * followSignIn() listens to the sign-in and launches enterAuthFlow() or enterFlatland(); each
 * opens a turn on switches_ and gives up at its next check if a later turn has begun. The two work
 * in opposite orders: the sign-in page changes the state first and the window after the delay,
 * while the main window is sized first and its state follows.
 */
#include "app/state/flow/app_flow_controller.h"

#include <chrono>
#include <stdexcept>

#include "app/state/auth/auth_controller.h"
#include "app/state/flatland/flatland_providers.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/window_manager_provider.h"
#include "app/utils/async.h"
#include "app/utils/clock.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace app_flow {
namespace {
Logger& log() { return Logger::get("app_flow"); }
constexpr QSize kAuthSize(478, 296);
constexpr QSize kFlatlandSize(1152, 720);
}  // namespace
}  // namespace app_flow

std::string AppFlow::name() const {
  switch (kind) {
    case Kind::auth:
      return "auth";
    case Kind::flatland:
      return "flatland";
    default:
      return "landing";
  }
}

std::string AppFlow::toString() const { return "AppFlow." + name() + (mainWindowComing ? "(mainWindowComing)" : "()"); }

WindowOptions authWindowOptions() {
  WindowOptions o;
  o.size = app_flow::kAuthSize;
  o.minimumSize = app_flow::kAuthSize;
  o.center = true;
  o.alwaysOnTop = true;
  o.backgroundColor = Qt::black;
  o.skipTaskbar = false;
  o.title = QStringLiteral("Vorlane Hub");
  o.titleBarStyle = TitleBarStyle::Hidden;
  return o;
}

WindowOptions flatlandWindowOptions() {
  // Starting from the sign-in options keeps the centring, the black background, the taskbar entry
  // and the title common to both; the lines below are the differences.
  WindowOptions o = authWindowOptions();
  o.size = app_flow::kFlatlandSize;
  o.minimumSize = app_flow::kFlatlandSize;
  o.alwaysOnTop = false;
  o.titleBarStyle = TitleBarStyle::Normal;
  return o;
}

AppFlow AppFlowController::build() {
  app_flow::log().fine("building AppFlowController instance");
  return AppFlow::landing();
}

QCoro::Task<> AppFlowController::enterAuthFlow() {
  // Opening a turn makes the guard of a switch still under way stale, and that one stops at its
  // next check.
  const state::WorkGuard guard = beginTurn(switches_);
  auto& r = ref();
  auto delay = r.read(delayProvider);
  auto windows = r.read(windowManagerProvider);

  setState(AppFlow::auth());
  co_await delay->wait(std::chrono::milliseconds(kSwitchDelayMs));
  if (guard.stale()) co_return;

  co_await windows->ensureInitialized();
  co_await windows->waitUntilReadyToShow(authWindowOptions());
  if (guard.stale()) co_return;
  co_await windows->setSize(app_flow::kAuthSize);
  co_await windows->center();
}

QCoro::Task<> AppFlowController::enterFlatland() {
  const state::WorkGuard guard = beginTurn(switches_);
  auto& r = ref();
  auto delay = r.read(delayProvider);
  auto windows = r.read(windowManagerProvider);
  // Keeps the present page and only raises mainWindowComing: from the sign-in page the state
  // becomes {auth, true}, and flatland itself follows once the window is ready.
  if (state().kind != AppFlow::Kind::flatland) setState(AppFlow{state().kind, true});

  co_await windows->ensureInitialized();
  co_await windows->waitUntilReadyToShow(flatlandWindowOptions());
  if (guard.stale()) co_return;
  co_await windows->setSize(app_flow::kFlatlandSize);
  co_await windows->center();
  co_await delay->wait(std::chrono::milliseconds(kSwitchDelayMs));
  if (guard.stale()) co_return;

  // The account may have signed out during the wait: the main window must not show then.
  if (!ref().read(authProvider).isLoggedIn()) {
    app_flow::log().info("signed out while entering the main window; back to sign-in");
    // This opens a newer turn, so the guard above is stale from here on; the return keeps this
    // switch from setting the main window state.
    co_await enterAuthFlow();
    co_return;
  }
  if (state().kind == AppFlow::Kind::flatland) throw std::logic_error("unhandled " + state().toString());
  setState(AppFlow::flatland());
}

void AppFlowController::followSignIn() {
  if (signIn_.active()) return;
  signIn_ = ref().container().listen(authProvider, [this](const AuthState&, const AuthState& next) {
    switch (state().kind) {
      // On the landing, a sign-in state that matches neither test launches nothing, and the
      // landing stays until a later change decides.
      case AppFlow::Kind::landing:
        Logger::get("landing").fine("Building Landing");
        if (next.isLoggedIn()) {
          // launch() starts the switch without waiting for it, as this listener is a plain
          // callback and cannot co_await.
          launch(enterFlatland(), "landing");
        } else if (next.is<auth_state::Uninitialized>() || next.isLoggedOut() ||
                   next.is<auth_state::LoggedInAnonymous>()) {
          launch(enterAuthFlow(), "landing");
        }
        break;
      case AppFlow::Kind::auth:
        if (next.isLoggedIn()) launch(enterFlatland(), "sign-in page");
        break;
      case AppFlow::Kind::flatland:
        if (!next.isLoggedOut()) break;
        // The next account starts on the scene list, never on a page of the one that left.
        ref().notifier(selectedDestinationProvider).select(0);
        launch(enterAuthFlow(), "main window");
        break;
    }
  });
}

const state::NotifierProvider<AppFlowController> appFlowProvider("appFlowProvider", state::Lifetime::KeepAlive);

}  // namespace vorlane
