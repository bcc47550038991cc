// The handles of the REST clients: one correlation id per run on every client, made once.
#include <QRegularExpression>
#include <QUrlQuery>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "app/platform/secret_store.h"
#include "app/state/rest/rest_client_providers.h"
#include "tests/support/run_task.h"
#include "tools/fake_cloud/fake_cloud.h"

namespace vorlane {
namespace {

std::shared_ptr<IdentityService> identityFor(const fake_cloud::FakeCloud& cloud) {
  return std::make_shared<RestIdentityService>(cloud.baseUrl(), QStringLiteral("fake-api-key"),
                                               std::make_shared<MemorySecretStore>(), std::make_shared<SystemClock>());
}

TEST(RestClientProvidersTest, EveryClientOfARunSendsTheRunsOneCorrelationId) {
  fake_cloud::FakeCloudOptions options;
  options.heartbeatIntervalMs = 0;
  fake_cloud::FakeCloud cloud(options);
  ASSERT_TRUE(cloud.start());
  const QUrl base = cloud.baseUrl();
  const auto runOnce = [&] {
    state::Container container({
        state::overrideWithValue(creatorApiEndpointProvider, base),
        state::overrideWithValue(workspaceApiEndpointProvider, base),
        state::overrideWithValue(iapApiEndpointProvider, base),
        state::overrideWithValue(identityServiceProvider, identityFor(cloud)),
    });
    // The same client on every read: made once, kept for the run.
    EXPECT_EQ(container.read(creatorApiClientProvider).get(), container.read(creatorApiClientProvider).get());
    using Call = std::function<QCoro::Task<RestReply>(state::Container&)>;
    const std::vector<Call> calls = {
        [](state::Container& c) {
          return c.read(creatorApiClientProvider)->post("/creator-api/v2/creators/me-detail", std::nullopt, RequestKind::Read);
        },
        [](state::Container& c) {
          return c.read(workspaceApiClientProvider)->post("/workspace-api/v1/workspaces/detail/1", std::nullopt, RequestKind::Read);
        },
        [](state::Container& c) {
          return c.read(iapApiClientProvider)->post("/iap-api/v1/credits-bundle-offers", Json::object(), RequestKind::Read);
        },
    };
    for (const Call& call : calls) {
      // Without a signed-in user the service refuses each call; what matters is what was sent.
      EXPECT_THROW(fakes::runTask(call(container)), ApiException);
    }
    return container.read(sseCorrelationIdProvider);
  };
  const QString first = runOnce();
  const QString second = runOnce();

  const QRegularExpression uuidV4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  EXPECT_TRUE(uuidV4.match(first).hasMatch()) << first.toStdString();
  EXPECT_NE(first, second);
  const auto sent = cloud.requests();
  ASSERT_EQ(sent.size(), 6);
  for (int i = 0; i < sent.size(); ++i) {
    const QUrlQuery query(QString::fromLatin1(sent[i].rawQuery));
    EXPECT_EQ(query.queryItems().size(), 1);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("correlation_id")), i < 3 ? first : second) << i;
    EXPECT_TRUE(sent[i].header("authorization").isEmpty());
  }
}

TEST(RestClientProvidersTest, CallsCarryTheSignedInUsersTokenTheServiceAccepts) {
  fake_cloud::FakeCloudOptions options;
  options.heartbeatIntervalMs = 0;
  fake_cloud::FakeCloud cloud(options);
  ASSERT_TRUE(cloud.start());
  const std::shared_ptr<IdentityService> identity = identityFor(cloud);
  state::Container container({
      state::overrideWithValue(creatorApiEndpointProvider, cloud.baseUrl()),
      state::overrideWithValue(identityServiceProvider, identity),
  });
  const IdentityUserPtr user = fakes::runTask(identity->signInWithCustomToken(cloud.customToken()));
  ASSERT_TRUE(user);
  const CreatorFull me = fakes::runTask(container.read(creatorApiClientProvider)->getMeDetailV2());
  EXPECT_FALSE(me.username.empty());
  const QString token = fakes::runTask(user->idToken(false));
  EXPECT_EQ(cloud.requests(QStringLiteral("/creator-api/")).at(0).header("authorization"), "Bearer " + token.toUtf8());

  // Signed out, the next call goes without a token and is refused.
  fakes::runTask(identity->signOut());
  EXPECT_THROW(fakes::runTask(container.read(creatorApiClientProvider)->getMeDetailV2()), ApiException);
  EXPECT_TRUE(cloud.requests(QStringLiteral("/creator-api/")).at(1).header("authorization").isEmpty());
}

}  // namespace
}  // namespace vorlane
