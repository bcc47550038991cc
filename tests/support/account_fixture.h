#pragma once

// The account's holders against the fake cloud over real HTTP: the REST service with the ID
// token of whoever signed in, the local cache database in a real SQLite file of a temporary
// folder, the sign-in state set by hand, and queue pauses on a manual clock.

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/platform/preferences_store.h"
#include "app/rest/id_token_source.h"
#include "app/state/await_async.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/utils/clock.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/fake_identity_user.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_account.h"
#include "tests/support/service_config_fixture.h"
#include "tools/fake_cloud/fake_cloud.h"

namespace vorlane::fakes {

inline constexpr char kAdaFirebaseUid[] = "fake-firebase-uid-ada";
inline constexpr char kBoFirebaseUid[] = "fake-firebase-uid-bo";

// The token of whoever signed in last; none before.
class SwitchableTokenSource final : public IdTokenSource {
 public:
  QCoro::Task<std::optional<QString>> idToken(bool) override {
    std::optional<QString> out = token;
    co_return out;
  }
  std::optional<QString> token;
};

class AccountFixture {
 public:
  AccountFixture() {
    fake_cloud::FakeCloudOptions options;
    options.heartbeatIntervalMs = 0;
    cloud = std::make_unique<fake_cloud::FakeCloud>(options);
    QString error;
    started = cloud->start(&error);
    EXPECT_TRUE(started) << error.toStdString();
  }

  // A new container over the same database folder; `extra` overrides come first.
  std::unique_ptr<state::Container> makeContainer(std::vector<state::Override> extra = {}) {
    // The run's folders below the test's own; an `extra` override replaces any of these.
    std::vector<state::Override> overrides{state::overrideWithValue(
        platformDirectoriesProvider,
        std::shared_ptr<const PlatformDirectories>(std::make_shared<RootedPlatformDirectories>(dbFolder.filePath("home"))))};
    overrides.push_back(state::overrideWithValue(serviceConfigProvider, servicesAt(cloud->baseUrl())));
    overrides.push_back(state::overrideWithValue(restIdTokenSourceProvider, std::shared_ptr<IdTokenSource>(tokens)));
    overrides.push_back(state::overrideWithValue(localDatabaseDirectoryProvider, dbFolder.path()));
    overrides.push_back(state::overrideWithValue(preferencesProvider, prefs));
    overrides.push_back(state::overrideWithValue(delayProvider, std::shared_ptr<Delay>(time)));
    overrides.push_back(state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(time)));
    overrides.push_back(scriptedAuth(auth));
    for (auto& o : extra) overrides.push_back(std::move(o));
    return std::make_unique<state::Container>(std::move(overrides));
  }

  // The sign-in service's ID token for a user, from a custom token as the backend hands out.
  QString idTokenFor(const QString& firebaseUid) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(cloud->baseUrl().toString() +
                                 QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=fake-api-key")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const nlohmann::ordered_json body = {{"token", cloud->customToken(firebaseUid).toStdString()}, {"returnSecureToken", true}};
    std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray::fromStdString(body.dump())));
    processEventsUntil([&] { return reply->isFinished(); });
    const auto json = nlohmann::ordered_json::parse(reply->readAll().toStdString(), nullptr, false);
    return json.is_object() ? QString::fromStdString(json.value("idToken", std::string())) : QString();
  }

  // Signs `firebaseUid` in: the REST calls carry its token and the sign-in state is loggedIn.
  IdentityUserPtr signIn(const QString& firebaseUid) {
    const QString token = idTokenFor(firebaseUid);
    EXPECT_FALSE(token.isEmpty());
    tokens->token = token;
    IdentityUserPtr user = test::fakeUser(firebaseUid, false, token);
    auth->set(AuthState::loggedIn(user));
    return user;
  }
  void signOut() {
    tokens->token.reset();
    auth->set(AuthState::loggedOut());
  }

  // Runs the loop until `done` holds, moving the manual clock 5 ms a round. It gives up only
  // after `rounds` rounds and kPatienceMs of wall time both: on a loaded machine a round is
  // slower, never a reason to fail.
  bool pumpUntil(const std::function<bool()>& done, int rounds = 1000) {
    QDeadlineTimer patience(kPatienceMs);
    for (int i = 0; !done(); ++i) {
      if (i >= rounds && patience.hasExpired()) return false;
      pumpRound();
    }
    return true;
  }
  // Exactly `rounds` rounds: the clock moves rounds x 5 ms.
  void pump(int rounds = 40) {
    for (int i = 0; i < rounds; ++i) pumpRound();
  }

  int requests(const QString& path) const { return cloud->requestCount(path); }

 private:
  // The clock moves only once the loop has handled what is ready, the replies and reads already
  // delivered included: it never runs ahead of work the loop merely had no turn for yet.
  void pumpRound() {
    processReadyEvents();
    processEventsUntil([] { return false; }, 5);
    processReadyEvents();
    time->advance(std::chrono::milliseconds(5));
  }

 public:
  static constexpr const char* kMeDetail = "/creator-api/v2/creators/me-detail";

  std::shared_ptr<FakeCrashReporter> crashes = FakeCrashReporter::install();
  std::unique_ptr<fake_cloud::FakeCloud> cloud;
  bool started = false;
  QTemporaryDir dbFolder;
  std::shared_ptr<PreferencesStore> prefs = std::make_shared<QtPreferencesStore>(dbFolder.filePath("prefs.ini"));
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  std::shared_ptr<SwitchableTokenSource> tokens = std::make_shared<SwitchableTokenSource>();
  std::shared_ptr<ScriptedAuthCell> auth = std::make_shared<ScriptedAuthCell>();
};

}  // namespace vorlane::fakes
