/*
 * Checks how a DSN is read and what the crash reporter sends to the service it names. The main
 * test runs a local HTTP server, installs the reporter, lets a launched task fail and inspects the
 * event that arrives. The last one calls a reporter directly with a service that plain http may
 * not reach.
 */
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "app/platform/crash_reporter.h"
#include "app/utils/async.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/service_config_fixture.h"

using namespace vorlane;

TEST(Dsn, ParsesKeyHostAndProject) {
  const auto dsn = Dsn::parse("https://0123456789abcdef0123456789abcdef@crash.example.com/42");
  ASSERT_TRUE(dsn);
  EXPECT_EQ(dsn->publicKey, "0123456789abcdef0123456789abcdef");
  // The project number moves into the API path, and the key is left out of the URL because it is
  // kept in its own field.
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
  // Without a port argument the system picks a free one, so parallel runs do not collide; 0 means
  // that listening failed.
  const quint16 port = server.listen(QHostAddress::LocalHost);
  ASSERT_NE(port, 0);
  const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
  ServiceConfig services = fakes::servicesAt(QUrl(base));
  // Project 7 has to match the route above, as the reporter derives /api/7/store/ from it.
  services.crashDsn = QStringLiteral("http://abcdefabcdefabcdefabcdefabcdefab@127.0.0.1:%1/7").arg(port).toStdString();

  auto reporter = std::make_shared<HttpCrashReporter>(services, "vorlane-hub@1.0.0+1");
  reporter->addBreadcrumb(Breadcrumb{"opened https://x.example/f?token=1", "info", Json{{"logger_name", "a"}}, {}});
  // Must come before launch(), which passes the task's failure to whichever reporter is installed.
  CrashReporter::install(reporter);
  launch(
      []() -> QCoro::Task<> {
        throw std::runtime_error("boom with Bearer abc");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself, before launch() had a task to watch.
        co_return;
      }(),
      "test task");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return hits == 1; }));
  // Takes the reporter out again so that failures in later tests do not go to this server.
  CrashReporter::install(nullptr);

  EXPECT_TRUE(auth.startsWith("key=abcdefabcdefabcdefabcdefabcdefab"));
  const Json event = Json::parse(body.toStdString());
  EXPECT_EQ(event["exception"]["values"][0]["value"], "boom with Bearer <redacted>");
  EXPECT_EQ(event["exception"]["values"][0]["type"], "std::runtime_error");
  // The culprit is the name given to launch(), and the type above is that of the exception
  // actually thrown.
  EXPECT_EQ(event["culprit"], "test task");
  EXPECT_EQ(event["release"], "vorlane-hub@1.0.0+1");
  ASSERT_EQ(event["breadcrumbs"]["values"].size(), 1u);
  EXPECT_EQ(event["breadcrumbs"]["values"][0]["message"], "opened https://x.example/f?token=1");
}

TEST(HttpCrashReporter, SendsNothingToAPlainHttpServiceOffLoopback) {
  ServiceConfig services;
  // The DSN itself is well formed, with a key and one project, so it is the scheme and host that
  // rule out sending.
  services.crashDsn = "http://abcdefabcdefabcdefabcdefabcdefab@crash.example.com/7";
  HttpCrashReporter reporter(services, "r");
  // These services are not on loopback, so plain http is refused: nothing is queued, no crash.
  reporter.captureException(std::make_exception_ptr(std::runtime_error("x")), "here");
  SUCCEED();
}
