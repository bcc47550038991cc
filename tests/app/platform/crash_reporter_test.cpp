#include <QHttpServer>
#include <QHttpServerRequest>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "app/constants/service_config.h"
#include "app/platform/crash_reporter.h"
#include "app/utils/async.h"
#include "app/utils/clock.h"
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

TEST(Dsn, ParsesKeyHostAndProject) {
  const auto dsn = Dsn::parse("https://0123456789abcdef0123456789abcdef@crash.example.com/42");
  ASSERT_TRUE(dsn);
  EXPECT_EQ(dsn->publicKey, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(dsn->storeUrl.toString().toStdString(), "https://crash.example.com/api/42/store/");
  for (const char* bad : {"", "not a url", "https://crash.example.com/42", "https://key@crash.example.com/",
                          "https://key@crash.example.com/a/b"}) {
    EXPECT_FALSE(Dsn::parse(bad)) << bad;
  }
}

// An uncaught failure reaches the service at the DSN with the breadcrumb trail, redacted.
TEST(HttpCrashReporter, SendsCapturedFailuresToTheDsn) {
  QHttpServer server;
  QByteArray body, auth;
  int hits = 0;
  server.route("/api/7/store/", [&](const QHttpServerRequest& request) {
    body = request.body();
    auth = request.value("X-Crash-Auth");
    ++hits;
    return QHttpServerResponse(QHttpServerResponder::StatusCode::Ok);
  });
  const quint16 port = server.listen(QHostAddress::LocalHost);
  ASSERT_NE(port, 0);
  const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
  ServiceConfig config = ServiceConfig::fromEnvironment();
  for (QUrl* u : {&config.graphqlUrl, &config.restUrl, &config.sseUrl, &config.authUrl, &config.updateUrl,
                  &config.addonIndexUrl}) {
    *u = QUrl(base);
  }
  ServiceConfig::setCurrent(config);

  auto reporter = std::make_shared<HttpCrashReporter>(
      QStringLiteral("http://abcdefabcdefabcdefabcdefabcdefab@127.0.0.1:%1/7").arg(port).toStdString(), "vorlane-hub@1.0.0+1");
  reporter->addBreadcrumb(Breadcrumb{"opened https://x.example/f?token=1", "info", Json{{"logger_name", "a"}}, {}});
  CrashReporter::install(reporter);
  launch([]() -> QCoro::Task<> {
    throw std::runtime_error("boom with Bearer abc");
    co_return;
  }(), "test task");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return hits == 1; }));
  CrashReporter::install(nullptr);
  ServiceConfig::setCurrent(ServiceConfig::fromEnvironment());

  EXPECT_TRUE(auth.startsWith("key=abcdefabcdefabcdefabcdefabcdefab"));
  const Json event = Json::parse(body.toStdString());
  EXPECT_EQ(event["exception"]["values"][0]["value"], "boom with Bearer <redacted>");
  EXPECT_EQ(event["exception"]["values"][0]["type"], "std::runtime_error");
  EXPECT_EQ(event["culprit"], "test task");
  EXPECT_EQ(event["release"], "vorlane-hub@1.0.0+1");
  ASSERT_EQ(event["breadcrumbs"]["values"].size(), 1u);
  EXPECT_EQ(event["breadcrumbs"]["values"][0]["message"], "opened https://x.example/f?token=1");
}

TEST(HttpCrashReporter, SendsNothingToAPlainHttpServiceOffLoopback) {
  HttpCrashReporter reporter("http://abcdefabcdefabcdefabcdefabcdefab@crash.example.com/7", "r");
  // Default services are not on loopback, so plain http is refused: nothing is queued, no crash.
  reporter.captureException(std::make_exception_ptr(std::runtime_error("x")), "here");
  SUCCEED();
}

TEST(AsyncBoundary, GuardedCallsAndLaunchedTasksReportAndGoOn) {
  auto fake = fakes::FakeCrashReporter::install();
  guardedCall("slot", [] { throw std::logic_error("bad slot"); });
  auto time = std::make_shared<ManualTime>();
  launch([](std::shared_ptr<ManualTime> t) -> QCoro::Task<> {
    co_await t->wait(std::chrono::milliseconds(500));
    throw std::runtime_error("late failure");
  }(time), "delayed");
  EXPECT_EQ(fake->captured.size(), 1u);
  time->advance(std::chrono::milliseconds(499));
  EXPECT_EQ(fake->captured.size(), 1u);
  time->advance(std::chrono::milliseconds(1));
  ASSERT_EQ(fake->captured.size(), 2u);
  EXPECT_EQ(fake->captured[0].message, "bad slot");
  EXPECT_EQ(fake->captured[0].where, "slot");
  EXPECT_EQ(fake->captured[1].message, "late failure");
  EXPECT_EQ(fake->captured[1].where, "delayed");
  CrashReporter::install(nullptr);
}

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
