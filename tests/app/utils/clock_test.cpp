#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/utils/clock.h"
#include "tests/support/fake_crash_reporter.h"

using namespace vorlane;

TEST(ManualTime, ResumesWaitsInDueOrder) {
  ManualTime time;
  const Instant start = time.now();
  std::vector<std::string> order;
  auto waiter = [&](int ms, std::string name) -> QCoro::Task<> {
    co_await time.wait(std::chrono::milliseconds(ms));
    order.push_back(name + "@" + std::to_string((time.now() - start).count() / 1000));
  };
  auto a = waiter(300, "a");
  auto b = waiter(100, "b");
  auto c = waiter(100, "c");
  time.advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(order, (std::vector<std::string>{"b@100", "c@100", "a@300"}));
  EXPECT_EQ(time.now() - start, std::chrono::milliseconds(1000));
}

// As on the real timers, a wait of nothing (or less) lets the caller's turn end first: what the
// caller does after starting it comes before what follows the wait.
TEST(ManualTime, ResumesAWaitOfNothingOnTheNextTurn) {
  ManualTime time;
  std::vector<std::string> order;
  auto waiter = [](ManualTime& t, std::vector<std::string>& out, Duration wait, std::string name) -> QCoro::Task<> {
    co_await t.wait(wait);
    out.push_back(name);
  };
  auto zero = waiter(time, order, Duration::zero(), "zero");
  auto negative = waiter(time, order, -std::chrono::milliseconds(5), "negative");
  order.push_back("caller");
  time.advance(Duration::zero());
  EXPECT_EQ(order, std::vector<std::string>{"caller"});
  EXPECT_TRUE(fakes::processEventsUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"caller", "zero", "negative"}));
}

TEST(TimerDelay, WaitsOnTheRealLoop) {
  TimerDelay delay;
  bool done = false;
  // Coroutine lambdas take what they use as parameters: captures die with the temporary lambda.
  auto t = [](TimerDelay& d, bool& flag) -> QCoro::Task<> {
    co_await d.wait(std::chrono::milliseconds(1));
    flag = true;
  }(delay, done);
  EXPECT_TRUE(fakes::processEventsUntil([&] { return done; }));
}

// The waits given to screens and protocols are minimums (a readiness 250 ms after its condition, a
// 500 ms hold, a 1 s removal): none may end before its time on the monotonic clock. Several at once,
// of lengths that coarse timers would round to shared boundaries, some of them earlier.
TEST(TimerDelay, NoWaitEndsEarly) {
  using namespace std::chrono;
  TimerDelay delay;
  const std::vector<milliseconds> lengths = {110ms, 250ms, 333ms, 500ms, 615ms, 740ms, 870ms, 1000ms, 1130ms, 1270ms};
  std::vector<milliseconds> took(lengths.size(), -1ms);
  auto waiter = [](TimerDelay& d, milliseconds length, milliseconds& out) -> QCoro::Task<> {
    const auto start = steady_clock::now();
    co_await d.wait(length);
    out = duration_cast<milliseconds>(steady_clock::now() - start);
  };
  std::vector<QCoro::Task<>> running;
  for (size_t i = 0; i < lengths.size(); ++i) running.push_back(waiter(delay, lengths[i], took[i]));
  ASSERT_TRUE(fakes::processEventsUntil([&] {
    for (const milliseconds t : took) {
      if (t < 0ms) return false;
    }
    return true;
  }));
  for (size_t i = 0; i < lengths.size(); ++i)
    EXPECT_GE(took[i], lengths[i]) << "a wait of " << lengths[i].count() << " ms";
}
