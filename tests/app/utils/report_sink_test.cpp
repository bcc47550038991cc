#include <gtest/gtest.h>

#include "app/utils/async.h"
#include "app/utils/clock.h"
#include "app/utils/report_sink.h"
#include "tests/support/fake_crash_reporter.h"

using namespace vorlane;

TEST(BreadcrumbRing, KeepsTheNewestUpToItsCapacity) {
  BreadcrumbRing ring(3);
  for (int i = 0; i < 5; ++i) ring.push(Breadcrumb{std::to_string(i), "info", Json::object(), {}});
  const auto items = ring.snapshot();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items.front().message, "2");
  EXPECT_EQ(items.back().message, "4");
}

TEST(AsyncBoundary, GuardedCallsAndLaunchedTasksReportAndGoOn) {
  auto fake = fakes::FakeCrashReporter::install();
  guardedCall("slot", [] { throw std::logic_error("bad slot"); });
  auto time = std::make_shared<ManualTime>();
  launch(
      [](std::shared_ptr<ManualTime> t) -> QCoro::Task<> {
        co_await t->wait(std::chrono::milliseconds(500));
        throw std::runtime_error("late failure");
      }(time),
      "delayed");
  EXPECT_EQ(fake->captured.size(), 1u);
  time->advance(std::chrono::milliseconds(499));
  EXPECT_EQ(fake->captured.size(), 1u);
  time->advance(std::chrono::milliseconds(1));
  ASSERT_EQ(fake->captured.size(), 2u);
  EXPECT_EQ(fake->captured[0].message, "bad slot");
  EXPECT_EQ(fake->captured[0].where, "slot");
  EXPECT_EQ(fake->captured[1].message, "late failure");
  EXPECT_EQ(fake->captured[1].where, "delayed");
  ReportSink::install(nullptr);
}
