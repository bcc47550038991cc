#pragma once

// The sign-in against the in-process fake cloud over real HTTP: a container whose services are
// the fake's, with ManualTime for every wait, recording every sign-in state and log line.

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/platform/rest_identity_service.h"
#include "app/platform/secret_store.h"
#include "app/state/auth/auth_controller.h"
#include "app/state/auth/verification_sse_state_controller.h"
#include "app/state/common/sse_reconnect.h"
#include "app/state/container.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/identity_service_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/utils/clock.h"
#include "app/utils/logging.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/log_capture.h"
#include "tests/support/service_config_fixture.h"
#include "tests/support/verification_stream.h"
#include "tools/fake_cloud/fake_cloud.h"

namespace vorlane::test {

inline constexpr const char* kSignUpPath = "/identitytoolkit.googleapis.com/v1/accounts:signUp";
inline constexpr const char* kCustomTokenPath = "/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken";
inline constexpr const char* kEventStreamPath = "/_rig/v1/connection/sse";

class SignInFixture : public ::testing::Test {
 public:
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  std::unique_ptr<fake_cloud::FakeCloud> cloud;
  QTemporaryDir home;
  std::shared_ptr<SecretStore> secrets = std::make_shared<MemorySecretStore>();
  std::unique_ptr<state::Container> c;
  std::vector<AuthState> states;       // every published state, the first one included
  std::vector<SSEState> verification;  // the states of every code's stream, in order
  test::LogCapture logs;
  double jitter = 1.0;  // the event streams' back-off factor
  state::Subscription authSub;
  state::Subscription verificationSub;

  SignInFixture() {
    fake_cloud::FakeCloudOptions options;
    options.heartbeatIntervalMs = 0;
    cloud = std::make_unique<fake_cloud::FakeCloud>(options);
    QString error;
    started_ = cloud->start(&error);
    EXPECT_TRUE(started_) << error.toStdString();
  }
  ~SignInFixture() override {
    authSub = {};
    verificationSub = {};
    c.reset();
    ReportSink::install(nullptr);
  }

  // A run of the application: a new container over the same home and keyring; `extra` replaces
  // further handles (e.g. a scripted sign-in).
  void startRun(std::vector<state::Override> extra = {}) {
    authSub = {};
    verificationSub = {};
    c.reset();
    states.clear();
    verification.clear();
    const QUrl base = cloud->baseUrl();
    auto identity = std::make_shared<RestIdentityService>(base, QStringLiteral("fake-api-key"), secrets, time, time);
    std::vector<state::Override> overrides{
        state::overrideWithValue(serviceConfigProvider, fakes::servicesAt(base)),
        state::overrideWithValue(graphqlEndpointProvider, QUrl(base.toString() + QStringLiteral("/graphql"))),
        state::overrideWithValue(boxStorePathProvider, home.path() + QStringLiteral("/boxes/")),
        fakes::folderAt(localDatabaseDirectoryProvider, home.path() + QStringLiteral("/local_database")),
        state::overrideWithValue(secretStoreProvider, secrets),
        state::overrideWithValue(identityServiceProvider, std::shared_ptr<IdentityService>(identity)),
        state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(time)),
        state::overrideWithValue(delayProvider, std::shared_ptr<Delay>(time)),
        // Back-off waits at their full length unless a test picks another factor.
        state::overrideWithValue(sseJitterProvider, SseJitter([this] { return jitter; })),
    };
    for (auto& o : extra) overrides.push_back(std::move(o));
    c = std::make_unique<state::Container>(std::move(overrides));
    states.push_back(c->read(authProvider));
    authSub = c->listen(authProvider, [this](const AuthState&, const AuthState& next) {
      states.push_back(next);
      if (const auto* w = next.as<auth_state::WaitingForVerification>()) seen_.push_back(w->loginToken);
      if (const auto* l = next.as<auth_state::LoggingInWithCustomToken>()) seen_.push_back(l->customToken);
      // The sign-in follows the stream of its code; this records it for as long.
      const auto* w = next.as<auth_state::WaitingForVerification>();
      if (!w || w->error) {
        verificationSub = {};
        return;
      }
      verificationSub = c->listen(
          verificationSseStateProvider({w->loginTokenUid, w->loginToken}),
          [this](const VerificationSSEState&, const VerificationSSEState& now) {
            if (verification.empty() || verification.back() != now.stream) verification.push_back(now.stream);
          },
          true);
    });
  }

  AuthController& controller() { return c->notifier(authProvider); }
  SSEState verificationStream() { return verificationStreamOf(*c); }
  const AuthState& auth() { return c->read(authProvider); }

  bool until(const std::function<bool()>& done, int ms = fakes::kPatienceMs) {
    return fakes::processEventsUntil(done, ms);
  }
  template <typename S>
  bool untilState(int ms = fakes::kPatienceMs) {
    return until([&] { return auth().is<S>(); }, ms);
  }
  // Waits for the QR code and for its stream to be confirmed by the gateway.
  const auth_state::WaitingForVerification& waitForCode() {
    EXPECT_TRUE(until([&] {
      const auto* w = auth().as<auth_state::WaitingForVerification>();
      return w && !w->error && verificationStream().is<sse_state::Connected>();
    })) << auth().toString();
    return *auth().as<auth_state::WaitingForVerification>();
  }

  // Time on a loop free to turn: the clock moves in short steps, the loop turning after each. One
  // advance() of the clock alone is a loop held up that long.
  void idle(Duration span) {
    constexpr Duration kStep = std::chrono::milliseconds(10);
    for (Duration gone{}; gone < span; gone += kStep) {
      time->advance(std::min(kStep, span - gone));
      QCoreApplication::processEvents();
    }
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& s : states) out.push_back(s.variantName());
    return out;
  }

  // Every token the fake handed out: login tokens, ID, refresh and custom tokens.
  std::vector<std::string> issuedSecrets() const {
    std::vector<std::string> out;
    for (const auto& t : cloud->issuedTokens()) out.push_back(t["token"].get<std::string>());
    for (const auto& s : seen_) out.push_back(s);
    return out;
  }

  void expectNoSecretInLogs(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> all = issuedSecrets();
    all.insert(all.end(), extra.begin(), extra.end());
    for (const auto& line : logs) {
      for (const auto& s : all) EXPECT_EQ(line.find(s), std::string::npos) << line;
    }
    for (const auto& crumb : crashes->breadcrumbs) {
      for (const auto& s : all) EXPECT_EQ(crumb.message.find(s), std::string::npos) << crumb.message;
    }
    for (const auto& report : crashes->captured) {
      for (const auto& s : all) EXPECT_EQ(report.message.find(s), std::string::npos) << report.message;
    }
  }

 private:
  bool started_ = false;
  std::vector<std::string> seen_;  // login and custom tokens the states held
};

}  // namespace vorlane::test
