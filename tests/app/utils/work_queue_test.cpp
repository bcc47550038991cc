/*
 * Drives a work queue on a manual clock, so start times are exact and no test really waits. Tasks
 * write their start and end into a shared log, and the tests compare the whole log to prove order,
 * pauses and the number of tasks running together. Failures are followed to where they must
 * arrive: the crash reporter for added tasks, the caller for tasks given to run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include "app/utils/async.h"
#include "app/utils/clock.h"
#include "app/utils/work_queue.h"
#include "tests/support/fake_crash_reporter.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace work_queue_test {
namespace {

// A task that records when it starts and ends, taking `length` on the manual clock.
QCoro::Task<> step(std::shared_ptr<ManualTime> time, std::vector<std::string>* log, std::string name, Duration length,
                   bool fails) {
  log->push_back("start " + name + " @" + std::to_string(time->now().millis() % 100000));
  co_await time->wait(length);
  log->push_back("end " + name);
  // Throws after logging its end, so a failing task takes its full time and leaves the same log
  // lines as a good one.
  if (fails) throw std::runtime_error("task " + name + " failed");
}

QCoro::Task<int> valued(std::shared_ptr<ManualTime> time, std::vector<std::string>* log, std::string name, bool fails) {
  co_await step(time, log, name, 10ms, fails);
  co_return 42;
}

struct QueueRun {
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>(Instant::fromMillis(0));
  std::vector<std::string> log;
  void add(WorkQueue& q, std::string name, Duration length = 10ms, bool fails = false) {
    // Captures by value because the task may start long after add has returned. It also holds
    // this, so the QueueRun must outlive the queue; the tests declare it first.
    q.add([this, name, length, fails] { return step(time, &log, name, length, fails); });
  }
  void run(int steps) {
    // Small steps let a pause that begins when a task ends be measured from that moment.
    for (int i = 0; i < steps; ++i) time->advance(1ms);
  }
};

TEST(WorkQueue, OneAtATimeInArrivalOrderWithThePauseBetween) {
  auto crashes = fakes::FakeCrashReporter::install();
  QueueRun r;
  WorkQueue q("test", 1, WorkQueue::Order::arrival, 25ms, r.time);
  r.add(q, "a");
  r.add(q, "b", 10ms, true);
  r.add(q, "c");
  // a runs from 0 to 10, the pause of 25 puts b at 35, b ends at 45, and c follows at 70.
  r.run(200);
  EXPECT_EQ(r.log, (std::vector<std::string>{"start a @0", "end a", "start b @35", "end b", "start c @70", "end c"}));
  ASSERT_EQ(crashes->captured.size(), 1u);  // the failure is reported and the queue goes on
  EXPECT_EQ(crashes->captured[0].message, "task b failed");
  EXPECT_EQ(q.running(), 0u);
}

TEST(WorkQueue, NewestFirstTakesTheLastQueued) {
  QueueRun r;
  WorkQueue q("test", 1, WorkQueue::Order::newestFirst, 50ms, r.time);
  r.add(q, "a");  // starts at once: the queue was idle
  r.add(q, "b");
  r.add(q, "c");
  // a ends at 10 and the pause of 50 leads to 60, where c goes ahead of the older b. c ends at 70,
  // so b starts at 120.
  r.run(300);
  EXPECT_EQ(r.log, (std::vector<std::string>{"start a @0", "end a", "start c @60", "end c", "start b @120", "end b"}));
}

TEST(WorkQueue, SeveralAtOnce) {
  QueueRun r;
  WorkQueue q("test", 2, WorkQueue::Order::arrival, std::nullopt, r.time);
  for (const char* n : {"a", "b", "c"}) r.add(q, n);
  EXPECT_EQ(q.running(), 2u);
  EXPECT_EQ(q.waiting(), 1u);
  // a and b are both due at 10. The end of a frees a place, and c takes it before b has logged its
  // own end.
  r.run(40);
  EXPECT_EQ(r.log, (std::vector<std::string>{"start a @0", "start b @0", "end a", "start c @10", "end b", "end c"}));
}

// A task given to run waits its turn behind the queued ones; its caller gets its result or its
// failure, which is reported nowhere else, and the queue goes on.
TEST(WorkQueue, RunWaitsItsTurnAndHandsItsResultOrFailureToTheCaller) {
  auto crashes = fakes::FakeCrashReporter::install();
  QueueRun r;
  WorkQueue q("test", 1, WorkQueue::Order::arrival, std::nullopt, r.time);
  r.add(q, "a");
  std::vector<std::string> got;
  // The coroutine reads its captures through this lambda object, so the object must live until
  // both callers have finished. The parameters are by value and live in the coroutine itself.
  const auto caller = [&](std::string name, bool fails) -> QCoro::Task<> {
    try {
      QCoro::Task<int> running = q.run<int>([&r, name, fails] { return valued(r.time, &r.log, name, fails); });
      const int value = co_await std::move(running);
      got.push_back(name + " gave " + std::to_string(value));
    } catch (const std::exception& e) {
      got.push_back(e.what());
    }
  };
  launch(caller("b", false));
  launch(caller("c", true));
  r.add(q, "d");
  for (int i = 0; i < 60; ++i) {
    r.time->advance(1ms);
    // Gives anything posted to the Qt event loop its turn before the clock moves on.
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(r.log, (std::vector<std::string>{"start a @0", "end a", "start b @10", "end b", "start c @20", "end c",
                                             "start d @30", "end d"}));
  // b and c get their outcome through co_await, and d still runs after the failure of c.
  EXPECT_EQ(got, (std::vector<std::string>{"b gave 42", "task c failed"}));
  EXPECT_TRUE(crashes->captured.empty());
}

}  // namespace

}  // namespace work_queue_test
