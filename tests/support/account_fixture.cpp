/*
 * Runs account code against a fake cloud that the constructor starts. makeContainer points a
 * container's providers at that cloud and at the fixture's temporary folder; signIn and signOut
 * then switch the token source and the scripted sign-in state. Containers share both with the
 * fixture, as they do the manual clock, so a change reaches one already built. The clock stands
 * still until pump or pumpUntil runs rounds of the event loop.
 */
#include "tests/support/account_fixture.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/platform/preferences_store.h"
#include "app/state/await_async.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/storage/cache_database_provider.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/fake_identity_user.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_account.h"
#include "tests/support/service_config_fixture.h"
#include "tools/fake_cloud/fake_cloud.h"

namespace vorlane::fakes {

// The argument is ignored: the answer is what signIn stored last, or nullopt before the first
// sign-in and after signOut.
QCoro::Task<std::optional<QString>> SwitchableTokenSource::idToken(bool) {
  std::optional<QString> out = token;
  co_return out;
}

// prefs can use dbFolder here because the header declares dbFolder first, and members are built in
// declaration order.
AccountFixture::AccountFixture()
    : crashes(FakeCrashReporter::install()),
      prefs(std::make_shared<QtPreferencesStore>(dbFolder.filePath("prefs.ini"))),
      time(std::make_shared<ManualTime>()),
      tokens(std::make_shared<SwitchableTokenSource>()),
      auth(std::make_shared<ScriptedAuthCell>()) {
  fake_cloud::FakeCloudOptions options;
  options.heartbeatIntervalMs = 0;
  // A test that kills a child and starts again hands the service's state on through this file.
  options.stateFile = qEnvironmentVariable("VORLANE_TEST_CLOUD_STATE");
  cloud = std::make_unique<fake_cloud::FakeCloud>(options);
  QString error;
  started = cloud->start(&error);
  EXPECT_TRUE(started) << error.toStdString();
}

AccountFixture::~AccountFixture() = default;

// A second call gives a container over the same folder, preferences and sign-in state, so a test
// can play a restart. The pointers are copied at the call: replacing `time` affects only
// containers made later.
std::unique_ptr<state::Container> AccountFixture::makeContainer(std::vector<state::Override> extra) {
  // The run's folders below the test's own; an `extra` override replaces any of these.
  std::vector<state::Override> overrides{state::overrideWithValue(
      platformDirectoriesProvider, std::shared_ptr<const PlatformDirectories>(
                                       std::make_shared<RootedPlatformDirectories>(dbFolder.filePath("home"))))};
  overrides.push_back(state::overrideWithValue(serviceConfigProvider, servicesAt(cloud->baseUrl())));
  overrides.push_back(state::overrideWithValue(restIdTokenSourceProvider, std::shared_ptr<IdTokenSource>(tokens)));
  overrides.push_back(state::overrideWithValue(localDatabaseDirectoryProvider, dbFolder.path()));
  overrides.push_back(state::overrideWithValue(preferencesProvider, prefs));
  // One ManualTime serves as both delay and clock, so a single advance moves the two together.
  overrides.push_back(state::overrideWithValue(delayProvider, std::shared_ptr<Delay>(time)));
  overrides.push_back(state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(time)));
  overrides.push_back(scriptedAuth(auth));
  for (auto& o : extra) overrides.push_back(std::move(o));
  return std::make_unique<state::Container>(std::move(overrides));
}

QString AccountFixture::idTokenFor(const QString& firebaseUid) {
  QNetworkAccessManager network;
  QNetworkRequest request(
      QUrl(cloud->baseUrl().toString() +
           QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=fake-api-key")));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  const nlohmann::ordered_json body = {{"token", cloud->customToken(firebaseUid).toStdString()},
                                       {"returnSecureToken", true}};
  // Declared after network, so it is deleted first; the manager would otherwise delete its child
  // reply itself.
  std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray::fromStdString(body.dump())));
  processEventsUntil([&] { return reply->isFinished(); });
  // With exceptions off, a malformed body parses to a discarded value, which is no object and so
  // gives an empty string.
  const auto json = nlohmann::ordered_json::parse(reply->readAll().toStdString(), nullptr, false);
  return json.is_object() ? QString::fromStdString(json.value("idToken", std::string())) : QString();
}

IdentityUserPtr AccountFixture::signIn(const QString& firebaseUid) {
  const QString token = idTokenFor(firebaseUid);
  EXPECT_FALSE(token.isEmpty());
  // The token goes in before the state changes, so whatever reacts to loggedIn already finds the
  // new one.
  tokens->token = token;
  IdentityUserPtr user = test::fakeUser(firebaseUid, false, token);
  auth->set(AuthState::loggedIn(user));
  return user;
}

void AccountFixture::signOut() {
  tokens->token.reset();
  auth->set(AuthState::loggedOut());
}

bool AccountFixture::pumpUntil(const std::function<bool()>& done, int rounds) {
  QDeadlineTimer patience(kPatienceMs);
  // `done` is tested before each round, so a condition that already holds moves no clock. With the
  // default 1000 rounds the clock moves at least 5 s before giving up, and further while
  // kPatienceMs has not run out.
  for (int i = 0; !done(); ++i) {
    if (i >= rounds && patience.hasExpired()) return false;
    pumpRound();
  }
  return true;
}

void AccountFixture::pump(int rounds) {
  for (int i = 0; i < rounds; ++i) pumpRound();
}

int AccountFixture::requests(const QString& path) const { return cloud->requestCount(path); }

void AccountFixture::pumpRound() {
  processReadyEvents();
  settleFor(5);
  processReadyEvents();
  time->advance(std::chrono::milliseconds(5));
}

}  // namespace vorlane::fakes
