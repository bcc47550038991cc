#pragma once

// Which of the three top-level flows is shown, and the switches between them together with the
// window's size and style, which follow the sign-in.

#include <cstdint>
#include <string>

#include <QCoro/QCoroTask>

#include "app/platform/window_manager.h"
#include "app/state/container.h"

namespace vorlane {

struct AppFlow {
  enum class Kind { landing, auth, flatland };
  Kind kind = Kind::landing;
  // The switch to the main window is under way: its page may load while the old one shows.
  bool mainWindowComing = false;

  static AppFlow landing() { return {Kind::landing}; }
  static AppFlow auth() { return {Kind::auth}; }
  static AppFlow flatland() { return {Kind::flatland}; }
  bool operator==(const AppFlow&) const = default;
  std::string toString() const;
  // "landing", "auth", "flatland"
  std::string name() const;
};

WindowOptions authWindowOptions();
WindowOptions flatlandWindowOptions();

class AppFlowController final : public state::StateHolder<AppFlow> {
 public:
  static constexpr std::int64_t kSwitchDelayMs = 500;

  // Shows the sign-in page at once; the window shrinks to the sign-in size 500 ms later.
  QCoro::Task<> enterAuthFlow();
  // Grows the window to the main size; the main window page follows 500 ms later.
  QCoro::Task<> enterFlatland();

  // From now on the landing leaves on the sign-in states that decide (no user or an anonymous one:
  // the sign-in page; a signed-in user: the main window), the sign-in page for the main window
  // once signed in, and the main window for the sign-in page, on its first page again, once signed
  // out. The state the sign-in has when this is called does not count. Following it builds the sign-in, whose restore
  // starts with the keyring: the root view calls this once the landing is drawn. Once; a second call does nothing.
  void followSignIn();

 protected:
  AppFlow build() override;

 private:
  // Each switch is a turn and stops at its next step once a later switch has begun, so the latest
  // request decides the flow and the window.
  state::WorkTurns switches_;
  state::Subscription signIn_;
};

extern const state::NotifierProvider<AppFlowController> appFlowProvider;

}  // namespace vorlane
