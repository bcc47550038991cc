#pragma once

// Which of the three top-level flows is shown, and the switches between them together with the
// window's size and style.

#include <cstdint>
#include <string>

#include <QCoro/QCoroTask>

#include "app/platform/window_manager.h"
#include "app/state/container.h"

namespace vorlane {

struct AppFlow {
  enum class Kind { landing, auth, flatland };
  Kind kind = Kind::landing;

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

 protected:
  AppFlow build() override;

 private:
  // Each switch is a turn and stops at its next step once a later switch has begun, so the latest
  // request decides the flow and the window.
  state::WorkTurns switches_;
};

extern const state::NotifierProvider<AppFlowController> appFlowProvider;

}  // namespace vorlane
