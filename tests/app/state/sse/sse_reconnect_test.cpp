// The shared reconnect rules on ManualTime: what each timer does and when the count clears.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <vector>

#include "app/state/common/sse_reconnect.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

// Drives the reconnect policy by hand, through subscriptions, heartbeats and failures, and records
// which of its three hooks fire. No network takes part: the rig gives one ManualTime to the policy
// for both of its time arguments, so the waits can be checked to the millisecond. The jitter
// source reads `factor` at the time of the call, so a test may set it after the rig is built. The
// hooks write into `fired`, which is declared before the policy and so outlives it.
struct ReconnectRig {
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  double factor = 1.0;
  std::vector<std::string> fired;
  SseReconnect policy{
      time, time, [this] { return factor; },
      SseReconnect::Hooks{[this] { fired.push_back("noFirstHeartbeat"); },
                          [this] { fired.push_back("heartbeatMissing"); }, [this] { fired.push_back("retry"); }}};

  void advance(Duration by) {
    time->advance(by);
    // Runs what the elapsed timers have left on the Qt event loop, so that `fired` is up to date
    // when the caller looks at it.
    QCoreApplication::processEvents();
  }
};

TEST(SseReconnect, WaitsDoubleWithinTheJitterBoundsAndTheSixthFailureIsFinal) {
  struct Case {
    double factor;
    std::vector<std::int64_t> waits;
  };
  // Factors outside [0.5, 1] are clamped.
  const Case cases[] = {{1.0, {200, 400, 800, 1600, 3200}},
                        {0.5, {100, 200, 400, 800, 1600}},
                        {0.75, {150, 300, 600, 1200, 2400}},
                        {0.1, {100, 200, 400, 800, 1600}},
                        {7.0, {200, 400, 800, 1600, 3200}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    ReconnectRig rig;
    rig.factor = c.factor;
    for (std::size_t i = 0; i < c.waits.size(); ++i) {
      // The wait is 200 ms, doubled with each attempt and scaled by the factor: the third attempt
      // at 0.75 waits 800 * 0.75 = 600 ms.
      rig.policy.subscribed();
      const auto failure = rig.policy.failed();
      EXPECT_FALSE(failure.final);
      EXPECT_EQ(failure.attempt, static_cast<int>(i) + 1);
      EXPECT_EQ(failure.wait.count(), c.waits[i]);
      // One millisecond short first, so that a retry that comes early is caught as well as one
      // that is late.
      rig.advance(std::chrono::milliseconds(c.waits[i] - 1));
      EXPECT_TRUE(rig.fired.empty());
      rig.advance(1ms);
      EXPECT_EQ(rig.fired, std::vector<std::string>{"retry"});
      rig.fired.clear();
    }
    rig.policy.subscribed();
    const auto last = rig.policy.failed();
    EXPECT_TRUE(last.final);
    rig.advance(10min);
    EXPECT_TRUE(rig.fired.empty()) << "nothing after the final failure";
  }
}

TEST(SseReconnect, TheWatchdogRunsFromTheSubscriptionAndOnlyALateHeartbeatClearsTheCount) {
  {
    ReconnectRig rig;
    rig.policy.subscribed();
    rig.advance(30s - 1us);
    EXPECT_TRUE(rig.fired.empty());
    rig.advance(1us);
    EXPECT_EQ(rig.fired, std::vector<std::string>{"noFirstHeartbeat"});
  }
  {
    // Heartbeat then drop, over and over: the count keeps climbing to the final failure.
    ReconnectRig rig;
    for (int i = 0; i < SseReconnect::kMaxAttempts; ++i) {
      rig.policy.subscribed();
      rig.advance(1s);
      rig.policy.heartbeat();
      EXPECT_FALSE(rig.policy.failed().final);
      // Longer than the longest back-off of 3200 ms, so the pending retry is spent before the next
      // subscription.
      rig.advance(10s);
    }
    rig.policy.subscribed();
    rig.policy.heartbeat();
    EXPECT_TRUE(rig.policy.failed().final);
  }
  {
    // A heartbeat 30 s into a connection proves it: the next failure waits 200 ms again.
    ReconnectRig rig;
    rig.policy.subscribed();
    rig.policy.failed();
    rig.advance(200ms);
    rig.policy.subscribed();
    rig.policy.failed();
    rig.advance(400ms);
    rig.policy.subscribed();
    // The count stands at 2 here. A heartbeat at 29 s leaves it alone; the one at 29 + 1 = 30 s
    // sets it to 0.
    rig.advance(29s);
    rig.policy.heartbeat();
    EXPECT_EQ(rig.policy.attempts(), 2);
    rig.advance(1s);
    rig.policy.heartbeat();
    EXPECT_EQ(rig.policy.attempts(), 0);
    // Later silence replaces the holder.
    rig.fired.clear();
    rig.advance(30s);
    EXPECT_EQ(rig.fired, std::vector<std::string>{"heartbeatMissing"});
    EXPECT_EQ(rig.policy.failed().wait, 200ms);
  }
}

TEST(SseReconnect, NoTimerFiresOnceCancelledOrDestroyed) {
  auto time = std::make_shared<ManualTime>();
  std::vector<std::string> fired;
  {
    SseReconnect policy(time, time, nullptr,
                        {[&] { fired.push_back("a"); }, [&] { fired.push_back("b"); }, [&] { fired.push_back("c"); }});
    policy.subscribed();
    policy.failed();  // a retry pending
  }
  SseReconnect cancelled(time, time, nullptr,
                         {[&] { fired.push_back("a"); }, [&] { fired.push_back("b"); }, [&] { fired.push_back("c"); }});
  cancelled.subscribed();
  cancelled.heartbeat();
  cancelled.cancel();
  // A subscription after the cancel must not start the watchdog again: the ten minutes below would
  // show it.
  cancelled.subscribed();
  time->advance(10min);
  QCoreApplication::processEvents();
  EXPECT_TRUE(fired.empty());
  // A cancelled policy answers a failure as final, so its caller gets no wait to act on.
  EXPECT_TRUE(cancelled.failed().final);
}

}  // namespace
