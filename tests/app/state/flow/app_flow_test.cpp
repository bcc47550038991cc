/*
 * Tests the controller that pairs a change of flow with a change of the window, 500 ms apart.
 * Entering auth switches the flow first and shrinks the window after the wait; entering flatland
 * grows the window first and switches the flow after it. Time is manual, so a wait ends only when
 * a test calls advance(). The fake window manager records calls and options, and errors from
 * launched tasks turn up in the fake crash reporter.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "app/state/auth/auth_controller.h"
#include "app/state/flatland/flatland_providers.h"
#include "app/state/flow/app_flow_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/window_manager_provider.h"
#include "app/utils/async.h"
#include "app/utils/clock.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/fake_identity_user.h"
#include "tests/support/fake_platform.h"
#include "tests/support/scripted_auth.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

struct FlowFixture : ::testing::Test {
  // time and windows have to stay above the container: members are initialised in this order, and
  // the container's overrides copy both pointers.
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  std::shared_ptr<fakes::FakeWindowManager> windows = std::make_shared<fakes::FakeWindowManager>();
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  state::Container c{{
      state::overrideWithValue(delayProvider, time),
      test::scriptedAuth(),
      state::overrideWithValue(windowManagerProvider, windows),
  }};
  AppFlowController& flow() { return c.notifier(appFlowProvider); }
  AppFlow::Kind kind() { return c.read(appFlowProvider).kind; }
  void signIn(AuthState s) { test::scriptedAuthOf(c).set(s); }
};

TEST_F(FlowFixture, StartsAtLandingAndTextForms) {
  EXPECT_EQ(kind(), AppFlow::Kind::landing);
  EXPECT_EQ(AppFlow::landing().toString(), "AppFlow.landing()");
  EXPECT_EQ(AppFlow::auth().toString(), "AppFlow.auth()");
  EXPECT_EQ(AppFlow::flatland().toString(), "AppFlow.flatland()");
}

TEST_F(FlowFixture, EnterAuthFlowSwitchesFirstThenShrinksTheWindow) {
  launch(flow().enterAuthFlow());
  // launch() has run the task up to its first wait by the time it returns, so the flow has changed
  // although no time has passed.
  EXPECT_EQ(kind(), AppFlow::Kind::auth);
  EXPECT_TRUE(windows->calls.empty());
  // 499 ms and then 1 ms pin the boundary: the window is left untouched until the full 500 ms are
  // over.
  time->advance(499ms);
  EXPECT_TRUE(windows->calls.empty());
  time->advance(1ms);
  EXPECT_EQ(windows->calls,
            (std::vector<std::string>{"ensureInitialized", "waitUntilReadyToShow", "setSize", "center"}));
  ASSERT_TRUE(windows->options);
  EXPECT_EQ(windows->options->size, QSize(478, 296));
  EXPECT_EQ(windows->options->minimumSize, QSize(478, 296));
  EXPECT_TRUE(windows->options->alwaysOnTop);
  EXPECT_TRUE(windows->options->center);
  EXPECT_EQ(windows->options->titleBarStyle, TitleBarStyle::Hidden);
  EXPECT_EQ(windows->options->title, "Vorlane Hub");
  EXPECT_EQ(windows->options->backgroundColor, QColor(Qt::black));
}

TEST_F(FlowFixture, EnterFlatlandGrowsTheWindowFirstThenSwitches) {
  // The sign-in has to last until the end of the wait; signing out midway, as a later test does,
  // keeps the flow out of flatland.
  signIn(AuthState::loggedIn(test::fakeUser()));
  launch(flow().enterFlatland());
  EXPECT_EQ(windows->size, QSize(1152, 720));
  EXPECT_FALSE(windows->options->alwaysOnTop);
  EXPECT_EQ(windows->options->titleBarStyle, TitleBarStyle::Normal);
  EXPECT_EQ(windows->options->minimumSize, QSize(1152, 720));
  EXPECT_EQ(kind(), AppFlow::Kind::landing);
  time->advance(499ms);
  EXPECT_EQ(kind(), AppFlow::Kind::landing);
  time->advance(1ms);
  EXPECT_EQ(kind(), AppFlow::Kind::flatland);
}

TEST_F(FlowFixture, EnterFlatlandTwiceFailsUnhandledAndKeepsTheFlow) {
  signIn(AuthState::loggedIn(test::fakeUser()));
  launch(flow().enterFlatland());
  time->advance(500ms);
  launch(flow().enterFlatland(), "second");
  time->advance(500ms);
  EXPECT_EQ(kind(), AppFlow::Kind::flatland);
  // The error is thrown inside a launched task, so it reaches the crash reporter and not the test
  // body. The first switch had reported nothing, so the single entry belongs to the second.
  ASSERT_EQ(crashes->captured.size(), 1u);
  EXPECT_EQ(crashes->captured[0].message, "unhandled AppFlow.flatland()");
}

TEST_F(FlowFixture, SignOutDuringTheWaitEndsInSignInNotInTheMainWindow) {
  signIn(AuthState::loggedIn(test::fakeUser()));
  launch(flow().enterAuthFlow());
  time->advance(500ms);
  launch(flow().enterFlatland());
  time->advance(200ms);
  signIn(AuthState::loggedOut());
  // 200 + 300 ms complete the wait of enterFlatland(), which now finds the user signed out. The
  // 500 ms after that leave room for a full switch back to auth, at whose end the window is small
  // again.
  time->advance(300ms);
  EXPECT_EQ(kind(), AppFlow::Kind::auth);
  time->advance(500ms);
  EXPECT_EQ(windows->size, QSize(478, 296));
  EXPECT_TRUE(crashes->captured.empty());
}

TEST_F(FlowFixture, TheLatestSwitchWins) {
  signIn(AuthState::loggedIn(test::fakeUser()));
  launch(flow().enterFlatland());
  time->advance(100ms);
  launch(flow().enterAuthFlow());  // sign-out while the main window was coming
  time->advance(400ms);            // the first switch's wait ends: superseded, no flatland
  EXPECT_EQ(kind(), AppFlow::Kind::auth);
  // enterAuthFlow() started at 100 ms, so its own wait ends at 600 ms, which is reached here: 100
  // + 400 + 100. Only then does the window shrink.
  time->advance(100ms);
  EXPECT_EQ(kind(), AppFlow::Kind::auth);
  EXPECT_EQ(windows->size, QSize(478, 296));
  // A superseded switch ends quietly, unlike a second enterFlatland() from flatland, which is
  // reported as unhandled.
  EXPECT_TRUE(crashes->captured.empty());
}

// The flow alone decides the pages: the main window's comes while the window grows, and leaves on
// sign-out for the sign-in page, the next account starting on the first page.
TEST_F(FlowFixture, TheFollowedSignInDecidesEveryPage) {
  // From here on the test calls no enter method; the controller starts the switches itself as the
  // sign-in state changes.
  flow().followSignIn();
  signIn(AuthState::loggedInAnonymous(test::fakeUser()));
  EXPECT_EQ(c.read(appFlowProvider), AppFlow::auth());
  time->advance(500ms);
  signIn(AuthState::loggedIn(test::fakeUser()));
  // The kind stays auth during the wait and the flag alone announces the main window, so whole
  // values are compared here; kind() would not show the difference.
  EXPECT_EQ(c.read(appFlowProvider), (AppFlow{AppFlow::Kind::auth, true}));
  EXPECT_EQ(c.read(appFlowProvider).toString(), "AppFlow.auth(mainWindowComing)");
  time->advance(500ms);
  EXPECT_EQ(c.read(appFlowProvider), AppFlow::flatland());

  // Leaves the first page, so that the 0 after sign-out proves a reset and is not just the
  // starting value.
  c.notifier(selectedDestinationProvider).select(2);
  signIn(AuthState::loggedOut());
  EXPECT_EQ(c.read(appFlowProvider), AppFlow::auth());
  EXPECT_EQ(c.read(selectedDestinationProvider), 0);
  time->advance(500ms);
  EXPECT_EQ(windows->size, QSize(478, 296));
  EXPECT_TRUE(crashes->captured.empty());
}

TEST_F(FlowFixture, WindowManagerFailureEndsTheSwitchAfterTheFlowChanged) {
  windows->fail = true;
  launch(flow().enterAuthFlow());
  time->advance(500ms);
  // The flow changes before the wait and the window after it, so a window failure comes too late
  // to hold the flow back and is not rolled back either.
  EXPECT_EQ(kind(), AppFlow::Kind::auth);
  ASSERT_EQ(crashes->captured.size(), 1u);
  EXPECT_EQ(crashes->captured[0].message, "window manager failed");
}

}  // namespace
