/*
 * Runs the app's update check against a real HTTP server on loopback, with a manual clock for its
 * start delay. A test sets the server's answer, and the services if needed, and then calls run()
 * with the app's own build. That starts the controller, moves the clock to the two second mark and
 * waits for one of three ends: a call to the native updater, a captured error or the log line
 * saying there is no update. The tests then compare the request count, the updater's calls and the
 * captured errors.
 */
#include <gtest/gtest.h>

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTcpServer>

#include <chrono>

#include "app/platform/native_updater.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/native_updater_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/updater/auto_updater_controller.h"
#include "app/state/version/version_controller.h"
#include "app/utils/clock.h"
#include "app/utils/logging.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/fake_platform.h"
#include "tests/support/log_capture.h"
#include "tests/support/service_config_fixture.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

struct UpdaterFixture : ::testing::Test {
  QHttpServer server;
  quint16 port = 0;
  QByteArray body;
  QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok;
  int requests = 0;
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  std::shared_ptr<fakes::FakeNativeUpdater> updater = std::make_shared<fakes::FakeNativeUpdater>();
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  std::unique_ptr<state::Container> c;
  // The check's end when it hands nothing over: its last line, at the finer level raised here.
  test::LogCapture log{{.form = test::LogCapture::Form::message, .levels = {{"", LogLevel::Finer}}}};
  bool saidNoUpdate() const { return log.holdsAtStart("no update available"); }

  // The log capture and the services are declared after the container and would be destroyed
  // before it, so the container is dropped here while they still exist.
  ~UpdaterFixture() override { c.reset(); }
  UpdaterFixture() {
    // The handler reads body and status when a request arrives, so a test may set them after the
    // fixture is built.
    server.route("/macos/appcast.json", [this] {
      ++requests;
      return QHttpServerResponse("application/json", body, status);
    });
    port = server.listen(QHostAddress::LocalHost);
    services = fakes::servicesAt(local());
  }
  QUrl local() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)); }
  ServiceConfig services;

  void run(std::string build) {
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(delayProvider, time),
        state::overrideWithValue(serviceConfigProvider, services),
        state::overrideWithValue(nativeUpdaterProvider, updater),
        state::overrideWithValue(packagenInfoStateProvider, PackageInfo{"Vorlane Hub", "1.0.0", build}),
    });
    c->read(autoUpdateControllerProvider);
    // The check is due at exactly 2 s: at 1999 ms nothing may have been requested, and the last
    // millisecond releases it.
    time->advance(1999ms);
    EXPECT_EQ(requests, 0);
    time->advance(1ms);
    ASSERT_TRUE(fakes::processEventsUntil(
        [&] { return !updater->calls.empty() || !crashes->captured.empty() || saidNoUpdate(); }));
  }
};

// As text "10" sorts before "9", so this pair of builds passes only when they are compared as
// numbers.
TEST_F(UpdaterFixture, HigherBuildHandsTheFeedToTheUpdater) {
  body = R"({"build_version":"1.1.0","build_number":"10"})";
  run("9");
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(updater->calls,
            (std::vector<std::string>{"setFeedUrl http://127.0.0.1:" + std::to_string(port) + "/macos/appcast.xml",
                                      "setScheduledCheckInterval 0", "checkForUpdates false"}));
}

TEST_F(UpdaterFixture, EqualBuildHandsNothing) {
  body = R"({"build_version":"1.0.0","build_number":"9"})";
  run("9");
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(updater->calls.empty());
  EXPECT_TRUE(crashes->captured.empty());
}

TEST_F(UpdaterFixture, ErrorStatusEndsWithTheSpecifiedError) {
  body = "gone";
  status = QHttpServerResponse::StatusCode::NotFound;
  run("9");
  EXPECT_TRUE(updater->calls.empty());
  ASSERT_EQ(crashes->captured.size(), 1u);
  EXPECT_EQ(crashes->captured[0].message, "reasonPhrase=Not Found body=gone statusCode=404");
}

// Plain http is for services that are all on loopback, as the fake cloud is.
TEST_F(UpdaterFixture, PlainHttpUpdateHostOfServicesElsewhereIsRefused) {
  body = R"({"build_version":"1.1.0","build_number":"10"})";
  // With the services on another host, a plain http update address is refused before a request
  // goes out, even though it points at the running local server.
  services = fakes::servicesAt(QUrl("https://services.example.com"));
  services.updateUrl = local();
  run("9");
  EXPECT_EQ(requests, 0);
  EXPECT_TRUE(updater->calls.empty());
  ASSERT_EQ(crashes->captured.size(), 1u);
  EXPECT_EQ(crashes->captured[0].message, "update host must use https: " + local().toString().toStdString());
}

TEST_F(UpdaterFixture, AppCastJson) {
  const AppCast cast{"1.1.0", "10"};
  EXPECT_EQ(AppCast::fromJson(cast.toJson()), cast);
  EXPECT_EQ(cast.toString(), "AppCast(buildVersion: 1.1.0, buildNumber: 10)");
  // A build number given as a JSON number instead of a string is an error and is not converted.
  EXPECT_THROW(AppCast::fromJson(Json::parse(R"({"build_version":"1","build_number":10})")), JsonReadError);
}

}  // namespace
