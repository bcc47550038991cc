// The handles of the REST clients: one correlation id per run on every client, made once.
#include <QRegularExpression>
#include <QUrlQuery>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "app/platform/secret_store.h"
#include "app/rest/iap_api_client.h"
#include "app/state/rest/rest_client_providers.h"
#include "tests/support/run_task.h"
#include "tools/fake_cloud/fake_cloud.h"

namespace vorlane {
namespace {

// Each call makes an empty secret store, so no sign-in carries over from one identity to the next.
// The clock is the real one and does not follow the fake cloud's clock when a test moves that.
std::shared_ptr<IdentityService> identityFor(const fake_cloud::FakeCloud& cloud) {
  return std::make_shared<RestIdentityService>(cloud.baseUrl(), QStringLiteral("fake-api-key"),
                                               std::make_shared<MemorySecretStore>(), std::make_shared<SystemClock>());
}

// Two runs against one cloud, each with three calls, leave six recorded requests. Their order
// tells which run sent them: 0 to 2 belong to the first, 3 to 5 to the second.
TEST(RestClientProvidersTest, EveryClientOfARunSendsTheRunsOneCorrelationId) {
  fake_cloud::FakeCloudOptions options;
  options.heartbeatIntervalMs = 0;
  fake_cloud::FakeCloud cloud(options);
  ASSERT_TRUE(cloud.start());
  const QUrl base = cloud.baseUrl();
  // A run is one container: its providers are made anew and go away when the lambda returns. Only
  // the id, returned by value, outlives it.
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
    // One call for each client, all posted directly so that only the path and the query matter.
    // The split at index 3 further down depends on this list having three entries.
    const std::vector<Call> calls = {
        [](state::Container& c) {
          return c.read(creatorApiClientProvider)
              ->post("/creator-api/v2/creators/me-detail", std::nullopt, RequestKind::Read);
        },
        [](state::Container& c) {
          return c.read(workspaceApiClientProvider)
              ->post("/workspace-api/v1/workspaces/detail/1", std::nullopt, RequestKind::Read);
        },
        [](state::Container& c) {
          return c.read(iapApiClientProvider)
              ->post("/iap-api/v1/credits-bundle-offers", Json::object(), RequestKind::Read);
        },
    };
    for (const Call& call : calls) {
      // Without a signed-in user the service refuses each call; what matters is what was sent.
      EXPECT_THROW(fakes::runTask(call(container)), ApiException);
    }
    // Read from its own provider rather than taken from a request, so the checks below compare
    // what the run holds with what its clients really sent.
    return container.read(sseCorrelationIdProvider);
  };
  const QString first = runOnce();
  const QString second = runOnce();

  // Version 4 shows in the third group's leading 4 and in the fourth group's leading 8, 9, a or b.
  // Capitals or the braces QUuid adds by default would not match.
  const QRegularExpression uuidV4(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  EXPECT_TRUE(uuidV4.match(first).hasMatch()) << first.toStdString();
  EXPECT_NE(first, second);
  const auto sent = cloud.requests();
  ASSERT_EQ(sent.size(), 6);
  for (int i = 0; i < sent.size(); ++i) {
    const QUrlQuery query(QString::fromLatin1(sent[i].rawQuery));
    // Exactly one query item: the id is neither missing nor added a second time.
    EXPECT_EQ(query.queryItems().size(), 1);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("correlation_id")), i < 3 ? first : second) << i;
    // With nobody signed in the header is left out, rather than sent with an empty token.
    EXPECT_TRUE(sent[i].header("authorization").isEmpty());
  }
}

TEST(RestClientProvidersTest, CallsCarryTheSignedInUsersTokenTheServiceAccepts) {
  fake_cloud::FakeCloudOptions options;
  options.heartbeatIntervalMs = 0;
  fake_cloud::FakeCloud cloud(options);
  ASSERT_TRUE(cloud.start());
  // Kept in a variable because the test signs in and out on the same object the container's
  // clients use.
  const std::shared_ptr<IdentityService> identity = identityFor(cloud);
  state::Container container({
      state::overrideWithValue(creatorApiEndpointProvider, cloud.baseUrl()),
      state::overrideWithValue(identityServiceProvider, identity),
  });
  const IdentityUserPtr user = fakes::runTask(identity->signInWithCustomToken(cloud.customToken()));
  ASSERT_TRUE(user);
  const CreatorFull me = fakes::runTask(container.read(creatorApiClientProvider)->getMeDetailV2());
  EXPECT_FALSE(me.username.empty());
  // The token held after the call must be the one the request carried, so asking for it here must
  // not bring a new one.
  const QString token = fakes::runTask(user->idToken(false));
  EXPECT_EQ(cloud.requests(QStringLiteral("/creator-api/")).at(0).header("authorization"), "Bearer " + token.toUtf8());

  // Signed out, the next call goes without a token and is refused.
  fakes::runTask(identity->signOut());
  // The client is the same as before the sign-out, so it has to ask the identity for a token at
  // each call instead of keeping one.
  EXPECT_THROW(fakes::runTask(container.read(creatorApiClientProvider)->getMeDetailV2()), ApiException);
  // The refused call still reached the service, as the second recorded request.
  EXPECT_TRUE(cloud.requests(QStringLiteral("/creator-api/")).at(1).header("authorization").isEmpty());
}

// A token that looks fresh here but that the service refuses (its clock an hour ahead, or the
// token revoked there): the call asks once for a new one and goes again, a command as well; a
// sign-in the service ended gets one refresh, refused, and the call fails without more sends.
TEST(RestClientProvidersTest, ATokenTheServiceRefusesIsRenewedOnceForTheCall) {
  // The spoil step changes only the service's side, so the token held here still looks good. The
  // renewable flag says whether a refresh can still bring a token the service accepts.
  struct Case {
    const char* name;
    std::function<void(fake_cloud::FakeCloud&)> spoil;
    bool renewable;
  };
  // 3601 seconds is one more than an hour, which puts the service's clock just past the end of an
  // ID token that lasts 3600.
  const std::vector<Case> cases = {
      {"the service's clock an hour ahead", [](fake_cloud::FakeCloud& cloud) { cloud.advanceClock(3601); }, true},
      {"the ID tokens revoked",
       [](fake_cloud::FakeCloud& cloud) { cloud.control(QStringLiteral("auth/id-tokens/revoke")); }, true},
      {"the sign-in ended", [](fake_cloud::FakeCloud& cloud) { cloud.control(QStringLiteral("auth/sessions/revoke")); },
       false},
  };
  // Requests to this path are the refreshes, so its count tells how often a new token was asked
  // for.
  const QString refreshPath = QStringLiteral("/securetoken.googleapis.com/v1/token");
  // Each case gets its own cloud, identity and container, so the request counts below start from
  // zero.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_cloud::FakeCloudOptions options;
    options.heartbeatIntervalMs = 0;
    fake_cloud::FakeCloud cloud(options);
    ASSERT_TRUE(cloud.start());
    const std::shared_ptr<IdentityService> identity = identityFor(cloud);
    state::Container container({
        state::overrideWithValue(creatorApiEndpointProvider, cloud.baseUrl()),
        state::overrideWithValue(iapApiEndpointProvider, cloud.baseUrl()),
        state::overrideWithValue(identityServiceProvider, identity),
    });
    const IdentityUserPtr user = fakes::runTask(identity->signInWithCustomToken(cloud.customToken()));
    ASSERT_TRUE(user);
    // Taken before the spoiling, so the first send can be matched against the token that is about
    // to be refused.
    const QByteArray before = "Bearer " + fakes::runTask(user->idToken(false)).toUtf8();
    c.spoil(cloud);

    const auto read = [&] { return fakes::runTask(container.read(creatorApiClientProvider)->getMeDetailV2()); };
    // Creating a checkout session changes something at the service, so a command that went through
    // twice would show as a second session.
    const auto command = [&] {
      StripeCheckoutIn checkout;
      checkout.offerUid = "offer_100";
      checkout.quantity = 1;
      return fakes::runTask(container.read(iapApiClientProvider)->createStripeCheckoutSession(checkout));
    };
    // The refresh is refused too: one send, one refresh, and the 401 reaches the caller. The
    // identity then drops its user, so currentUser() is null afterwards.
    if (!c.renewable) {
      try {
        read();
        ADD_FAILURE() << "the call went through";
      } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode(), 401);
      }
      EXPECT_EQ(cloud.requests(QStringLiteral("/creator-api/")).size(), 1);
      EXPECT_EQ(cloud.requestCount(refreshPath), 1);
      EXPECT_EQ(identity->currentUser(), nullptr);
      continue;
    }
    // The read goes first on purpose: it meets the refusal and brings the new token, which the
    // command after it then uses.
    EXPECT_FALSE(read().username.empty());
    command();
    EXPECT_EQ(cloud.checkoutSessions().size(), 1u);
    const QByteArray after = "Bearer " + fakes::runTask(user->idToken(false)).toUtf8();
    EXPECT_NE(after, before);
    // One refresh serves both: the command goes out with the renewed token at once.
    EXPECT_EQ(cloud.requestCount(refreshPath), 1);
    // The first send carries the old token and is refused; the second is the same call with the
    // renewed one.
    const auto reads = cloud.requests(QStringLiteral("/creator-api/"));
    ASSERT_EQ(reads.size(), 2);
    EXPECT_EQ(reads[0].header("authorization"), before);
    EXPECT_EQ(reads[1].header("authorization"), after);
    // A single send with the new token: the command was never refused, so nothing had to be
    // repeated.
    const auto commands = cloud.requests(QStringLiteral("/iap-api/"));
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0].header("authorization"), after);
  }
}

}  // namespace
}  // namespace vorlane
