/*
 * Starts a fake cloud, signs in over HTTP for an ID token, then builds a state container whose
 * overrides hold the cloud's addresses, that token, a manual clock and the recording fakes. The
 * constructor keeps this order because the addresses and the token can be had only from a running
 * cloud. A test then sets the account, the remote configuration and the app flow through the
 * helpers, which act on that container. Two kinds of time are in play: the manual clock moves only
 * when advanced, while HTTP replies need the real event loop to run.
 */
#pragma once

// The credit holders and the checkout against the fake cloud over real HTTP: the signed-in
// account's ID token for the REST clients, waits on a manual clock, a recording URL opener, and
// the account and remote configuration set by the test.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "app/platform/url_opener.h"
#include "app/rest/id_token_source.h"
#include "app/state/container.h"
#include "app/state/flow/app_flow_controller.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/deep_link_source_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/platform/url_opener_provider.h"
#include "app/state/platform/window_manager_provider.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/utils/async.h"
#include "app/utils/clock.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/fake_identity_user.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fixed_token_source.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_account.h"
#include "tests/support/scripted_auth.h"
#include "tests/support/service_config_fixture.h"
#include "tools/fake_cloud/fake_cloud.h"

namespace vorlane::fakes {

class RecordingUrlOpener final : public UrlOpener {
 public:
  bool openUrl(const QUrl& url) override {
    // The address is recorded whatever `answer` says, so a test of a refused opening can still
    // check what was asked for.
    opened.push_back(url);
    return answer;
  }
  std::vector<QUrl> opened;
  bool answer = true;
};

// A copy of the fake cloud's seed files with the offers list replaced.
inline QString seedWithOffers(const QTemporaryDir& dir, const fake_cloud::Json& offers) {
  const QString seed = QStringLiteral(VORLANE_TEST_DATA_DIR "/../../tools/fake_cloud/data");
  for (const QString& name : QDir(seed).entryList(QDir::Files)) QFile::copy(seed + "/" + name, dir.filePath(name));
  QFile file(dir.filePath("credits_bundle_offers.json"));
  // QFile::copy carries the permissions over, so a read-only seed would give a copy that cannot be
  // opened for writing; removing it first lets a new file be made.
  file.remove();
  if (file.open(QIODevice::WriteOnly)) file.write(QByteArray::fromStdString(offers.dump()));
  // The path is good only while `dir` lives, since QTemporaryDir deletes its folder when it goes.
  return dir.path();
}

struct CreditsCloud {
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
  std::shared_ptr<FakeWindowManager> windows = std::make_shared<FakeWindowManager>();
  std::shared_ptr<FakeDeepLinkSource> linkSource = std::make_shared<FakeDeepLinkSource>();
  std::shared_ptr<AppLinksStatic> links = std::make_shared<AppLinksStatic>();
  std::unique_ptr<fake_cloud::FakeCloud> cloud;
  // Declared after `cloud`, so it is destroyed first and its clients are gone before the server
  // they talk to.
  std::unique_ptr<state::Container> c;
  QString idToken;

  // Every service host is at the cloud; `adjust` may move some.
  explicit CreditsCloud(QString dataDir = {}, std::function<void(ServiceConfig&)> adjust = {}) {
    fake_cloud::FakeCloudOptions options;
    options.heartbeatIntervalMs = 0;
    options.dataDir = std::move(dataDir);
    cloud = std::make_unique<fake_cloud::FakeCloud>(options);
    QString error;
    EXPECT_TRUE(cloud->start(&error)) << error.toStdString();
    idToken = signIn();
    launch(links->setup(linkSource));
    // launch() does not wait for the setup, so the loop runs here until the links report that they
    // are set up; the container is built on them only after that.
    processEventsUntil([&] { return links->isSetUp(); });
    EXPECT_FALSE(idToken.isEmpty());
    ServiceConfig services = servicesAt(cloud->baseUrl());
    // Runs before the container takes `services`; a later change to the local value would not be
    // the one tests see. An empty function is skipped because calling it would throw.
    if (adjust) adjust(services);
    // Delays and clock readings share one ManualTime, so a single advance moves both together. The
    // token source keeps handing out the token from this one sign-in.
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(serviceConfigProvider, services),
        state::overrideWithValue(restIdTokenSourceProvider, std::make_shared<FixedTokenSource>(idToken)),
        state::overrideWithValue(delayProvider, time), state::overrideWithValue(clockProvider, time),
        state::overrideWithValue(urlOpenerProvider, opener), state::overrideWithValue(appLinksStaticProvider, links),
        state::overrideWithValue(windowManagerProvider, windows), test::scriptedAuth(), scriptedMe(),
        scriptedRemoteConfig()});
  }

  QString signIn() {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(cloud->baseUrl().toString() +
                                 "/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=fake-api-key"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    const fake_cloud::Json body{{"token", cloud->customToken().toStdString()}, {"returnSecureToken", true}};
    // Declared after `network`, so the reply is deleted before the manager that made it.
    std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray::fromStdString(body.dump())));
    processEventsUntil([&] { return reply->isFinished(); });
    // Parsing without exceptions turns a broken or empty body into a non-object, which gives an
    // empty token; the constructor's check then reports it.
    const auto answer = fake_cloud::Json::parse(reply->readAll().toStdString(), nullptr, false);
    return answer.is_object() ? QString::fromStdString(answer.value("idToken", std::string())) : QString();
  }

  // The account as me-detail serves it now.
  CreatorFull fetchAccount() { return runTask(c->read(creatorApiClientProvider)->getMeDetailV2()); }
  // Signs the account in as the account holder would publish it.
  void authenticate(std::optional<CreatorFull> account = std::nullopt) {
    CreatorFull creator = account ? *account : fetchAccount();
    // Copied out first because `creator` is moved from in the same call below, where the order of
    // evaluating the arguments is not fixed.
    std::string uid = creator.uid;
    scriptedMeOf(*c).set(MeState::authenticated(std::move(uid), test::fakeUser(cloud->accountFirebaseUid()),
                                                std::move(creator), false, false));
  }
  void loadConfig(const std::map<std::string, std::string>& entries = {}) {
    scriptedRemoteConfigOf(*c).set(loadedConfig(entries));
  }
  void enterFlatland() {
    test::scriptedAuthOf(*c).set(AuthState::loggedIn(test::fakeUser()));
    launch(c->notifier(appFlowProvider).enterFlatland());
    // Each round waits up to 20 ms of real time for the flow, then moves the manual clock by 500
    // ms, so delays on the way run out. Ten rounds allow 5 s of manual time. The clock also moves
    // in the round that arrives: reaching flatland in the third wait leaves it 1500 ms further on.
    for (int i = 0; i < 10 && c->read(appFlowProvider).kind != AppFlow::Kind::flatland; ++i) {
      processEventsUntil([&] { return c->read(appFlowProvider).kind == AppFlow::Kind::flatland; }, 20);
      time->advance(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(c->read(appFlowProvider).kind, AppFlow::Kind::flatland);
  }
  // Moves the clock, letting the loop run so that HTTP replies in between are taken up.
  void advance(Duration by, int settleMs = 300) {
    time->advance(by);
    // This always spends the whole `settleMs` of wall time, as there is no condition that could
    // end it sooner.
    settleFor(settleMs);
  }
};

}  // namespace vorlane::fakes
