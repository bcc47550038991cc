#include <gtest/gtest.h>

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
