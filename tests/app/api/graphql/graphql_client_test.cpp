// The GraphQL client against the fake cloud over real HTTP, with its cache in a real box file.

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "app/api/graphql/links.h"
#include "app/data_models/common/backend_error_message.h"
#include "app/platform/rest_identity_service.h"
#include "app/platform/secret_store.h"
#include "app/utils/clock.h"
#include "gql/composables/get_composable_feed_peek.h"
#include "gql/composables/graphql/request_models/composable_feed_request.h"
#include "gql/remote_config/get_remote_config_latest.h"
#include "tests/support/graphql_session.h"

using namespace vorlane;
using vorlane::fakes::nextAnswer;

namespace {

// Each call creates a new request object, so two calls with the same arguments still give requests
// that can be told apart by pointer.
std::shared_ptr<const gql::GGetRemoteConfigLatestReq> remoteConfigReq(
    std::optional<gql::FetchPolicy> policy = std::nullopt, std::optional<std::string> id = std::nullopt) {
  return gql::GGetRemoteConfigLatestReq::create([&](gql::GGetRemoteConfigLatestReqBuilder& b) {
    b.set_fetchPolicy(policy);
    b.set_requestId(id);
  });
}

// Pages hold 20 rows and skip counts rows, not pages: skip 0 begins at "Scene 1" and skip 20 at
// "Scene 21".
std::shared_ptr<const gql::GGetComposableFeedPeekReq> scenePage(int skip, gql::FetchPolicy policy) {
  gql::ComposableFeedRequest feed({.requestId = "scene-feed-global"});
  return gql::composableFeedPageReq(feed, skip, 20, policy);
}

// The session must stay declared before the token, because members are initialised in order and
// the token is asked of the session.
struct GraphqlClient : ::testing::Test {
  fakes::GraphqlSession session;
  QString token = session.anonymousIdToken();
};

// The status is judged before the body: 299 with an empty data object passes, while 300 and 500
// are refused although their bodies carry data. Below 300 the body must be a JSON object with a
// "data" or "errors" key; an array around such an object is refused too.
TEST(GraphqlHttpLink, OnlyRepliesBelow300WithDataOrErrorsReachTheCaller) {
  struct Case {
    int status;
    const char* body;
    bool accepted;
    bool errorList;
  };
  const Case cases[] = {
      {200, R"({"data":{"a":1}})", true, false},
      {200, R"({"data":null,"errors":[{"message":"boom"}]})", true, true},
      {200, R"({"errors":[{"message":"boom"}]})", true, true},
      {299, R"({"data":{}})", true, false},
      {200, R"({})", false, false},
      {200, R"({"extensions":{}})", false, false},
      {200, R"([{"data":{}}])", false, false},
      {200, "not json", false, false},
      {300, R"({"data":{"a":1}})", false, false},
      {401, R"({"errors":[{"errorType":"UnauthorizedException","message":"no"}]})", false, false},
      {500, R"({"data":{"a":1},"errors":[]})", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    if (!c.accepted) {
      EXPECT_THROW(api::HttpLink::readReply(c.status, c.body), api::LinkFailure);
      continue;
    }
    const api::LinkResult result = api::HttpLink::readReply(c.status, c.body);
    // Only the presence of the list is compared, so a reply with data alone must leave errors
    // unset rather than set to an empty list.
    EXPECT_EQ(result.errors.has_value(), c.errorList);
  }
}

// The body is a well-formed error list, yet the status decides: the list is dropped, as in the 401
// row of the table above, and the caller sees a link exception with the general connection
// message.
TEST_F(GraphqlClient, A401WithErrorsIsALinkFailureWithoutAGraphqlErrorList) {
  session.cloud.failNext(
      QStringLiteral("/graphql"), 1, 401,
      R"({"errors":[{"errorType":"UnauthorizedException","message":"Unable to parse JWT token."}]})");
  auto client = session.client(session.openBox(), token);
  auto answer = nextAnswer(client->request(remoteConfigReq(gql::FetchPolicy::NetworkOnly)));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->dataSource, DataSource::Link);
  EXPECT_TRUE(answer->linkException.has_value());
  EXPECT_FALSE(answer->graphqlErrors.has_value());
  EXPECT_EQ(getErrorMessage(*answer), "Failed to connect to Vorlane.");
  EXPECT_EQ(answer->data, nullptr);
  EXPECT_TRUE(answer->hasErrors());
}

// The same request is sent by two clients that differ in their token, so the failure of the first
// can be put down to the absent token and not to the request or the endpoint.
TEST_F(GraphqlClient, RequestsWithoutATokenGoOutWithoutAuthorization) {
  auto client = session.client(session.openBox(), std::nullopt);
  auto answer = nextAnswer(client->request(remoteConfigReq(gql::FetchPolicy::NetworkOnly)));
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->linkException.has_value());  // the endpoint refuses a request without a token

  auto signedIn = session.client(session.openBox(), token);
  auto ok = nextAnswer(signedIn->request(remoteConfigReq(gql::FetchPolicy::NetworkOnly)));
  ASSERT_TRUE(ok);
  EXPECT_FALSE(ok->hasErrors()) << ok->linkException.value_or("");
  ASSERT_NE(ok->dataAs<gql::GGetRemoteConfigLatestData>(), nullptr);
  EXPECT_EQ(ok->dataAs<gql::GGetRemoteConfigLatestData>()->getRemoteConfigLatest().G__typename(), "RemoteConfig");
}

TEST_F(GraphqlClient, CacheAndNetworkAnswersTwiceOnOneStreamAlsoAfterARestartOnTheSameBox) {
  {
    // This scope ends the first run: the client and its streams are destroyed before the box is
    // opened again below, so the later cache answers do not come from this client's memory.
    auto client = session.client(session.openBox(), token);
    auto stream = client->request(scenePage(0, gql::FetchPolicy::CacheAndNetwork));
    auto first = nextAnswer(stream);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->dataSource, DataSource::Link);  // nothing cached yet
    ASSERT_FALSE(first->hasErrors()) << first->linkException.value_or("");
    EXPECT_EQ(first->dataAs<gql::GGetComposableFeedPeekData>()->getComposablesPeekFeed().size(), 20u);

    auto again = client->request(scenePage(20, gql::FetchPolicy::CacheAndNetwork));
    ASSERT_TRUE(nextAnswer(again));
  }
  // A new run: the same box file, a new client.
  auto client = session.client(session.openBox(), token);
  // Both pages were stored by the first run, so each stream now gives two answers, the cached one
  // first. Reading them in the other order would swap the two sources expected below.
  for (int skip : {0, 20}) {
    auto stream = client->request(scenePage(skip, gql::FetchPolicy::CacheAndNetwork));
    auto cached = nextAnswer(stream);
    auto network = nextAnswer(stream);
    ASSERT_TRUE(cached && network);
    EXPECT_EQ(cached->dataSource, DataSource::Cache);
    EXPECT_EQ(network->dataSource, DataSource::Link);
    auto rows = cached->dataAs<gql::GGetComposableFeedPeekData>()->getComposablesPeekFeed();
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[0].name(), "Scene " + std::to_string(skip + 1));
    // The pointers are dereferenced to compare contents; the two answers need not share one data
    // object.
    EXPECT_EQ(*cached->data, *network->data);
  }
}

// Answers are routed by request id, here "config" and "other". A stream stays open after its first
// answer and also receives the answers to later requests with its id, so the order in which the
// test takes them from each stream matters.
TEST_F(GraphqlClient, OneStreamPerRequestIdOthersIndependent) {
  auto client = session.client(session.openBox(), token);
  auto first = client->request(remoteConfigReq(gql::FetchPolicy::NetworkOnly, "config"));
  ASSERT_TRUE(nextAnswer(first));
  // The same id again: executed again, answered on the stream already open as well.
  auto second = client->request(remoteConfigReq(gql::FetchPolicy::NetworkOnly, "config"));
  ASSERT_TRUE(nextAnswer(second));
  // Taking the answer from the second stream did not use up the first stream's copy; both receive
  // it.
  auto onFirst = nextAnswer(first);
  ASSERT_TRUE(onFirst);
  EXPECT_EQ(onFirst->dataSource, DataSource::Link);
  // Two sends for two calls: the repeated id was not answered by replaying the earlier result.
  EXPECT_EQ(session.cloud.requestCount(QStringLiteral("/graphql")), 2);

  // Another id is a stream of its own: the first one hears nothing of it.
  auto other = client->request(remoteConfigReq(gql::FetchPolicy::NetworkOnly, "other"));
  ASSERT_TRUE(nextAnswer(other));
  auto third = client->request(remoteConfigReq(gql::FetchPolicy::NetworkOnly, "config"));
  auto thirdAnswer = nextAnswer(third);
  ASSERT_TRUE(thirdAnswer);
  // Answers are taken in order, so had the first stream heard the "other" request, that answer
  // would come up here ahead of the third one. Comparing the request shows whose answer it is,
  // which the data could not, since these requests ask for the same thing.
  auto next = nextAnswer(first);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->request, thirdAnswer->request);
}

// The stream is followed through three stages: the answer that fills the cache, a write to the
// same page that must be announced, and a write to another page followed by a repeat of the
// request.
TEST_F(GraphqlClient, OpenStreamsAreToldOfWritesThatChangeTheirResult) {
  auto client = session.client(session.openBox(), token);
  auto page = scenePage(0, gql::FetchPolicy::CacheAndNetwork);
  auto stream = client->request(page);
  auto first = nextAnswer(stream);
  ASSERT_TRUE(first && first->data);

  // A view drops a deleted scene from the cached page.
  const auto data = first->dataAs<gql::GGetComposableFeedPeekData>();
  // The uid is copied into a string of its own, since it is needed again after the write to check
  // that the row has gone.
  const std::string gone = data->getComposablesPeekFeed()[0].uid();
  // Writing under the same request object replaces the result the open stream was built from. With
  // one of 20 rows removed, the stream must be told of 19.
  client->cache()->writeQuery(*page, *gql::withoutComposable(*data, gone));
  auto told = nextAnswer(stream);
  ASSERT_TRUE(told);
  EXPECT_EQ(told->dataSource, DataSource::Cache);
  auto rows = told->dataAs<gql::GGetComposableFeedPeekData>()->getComposablesPeekFeed();
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_NE(rows[0].uid(), gone);

  // A write that changes nothing it read tells it nothing: the next answer is the network's.
  client->cache()->writeQuery(*scenePage(40, gql::FetchPolicy::NetworkOnly), *data);
  // The returned stream is not needed: the request carries the same id, so its answers also arrive
  // on the stream already open.
  client->request(page);
  auto next = nextAnswer(stream);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->dataSource, DataSource::Cache);  // the re-executed request reads the cache first
  // Still 19 rows: storing the full 20-row data under skip 40 did not bring the removed scene back
  // into the page at skip 0.
  EXPECT_EQ(next->dataAs<gql::GGetComposableFeedPeekData>()->getComposablesPeekFeed().size(), 19u);
}

// The clear is checked twice, first through the client that was alive during it and then through a
// new client on a reopened box, because stale data could survive in memory or in the file.
TEST_F(GraphqlClient, AfterAClearNothingOldIsServed) {
  auto box = session.openBox();
  auto client = session.client(box, token);
  ASSERT_TRUE(nextAnswer(client->request(scenePage(0, gql::FetchPolicy::NetworkOnly))));
  // NetworkOnly skips reading the cache but still stores its answer. Without this check the null
  // results below would also pass if nothing had ever been cached.
  ASSERT_NE(client->cache()->readQuery(*scenePage(0, gql::FetchPolicy::CacheFirst)), nullptr);

  fakes::runTask(box->clearAllBoxes());
  EXPECT_TRUE(box->graphqlKeys().empty());
  EXPECT_EQ(client->cache()->readQuery(*scenePage(0, gql::FetchPolicy::CacheFirst)), nullptr);

  // Nor after a restart: the file was emptied with the memory.
  client.reset();
  // The test's own handle is let go as well as the client, before the box is opened again to stand
  // for a new run.
  box.reset();
  client = session.client(session.openBox(), token);
  EXPECT_EQ(client->cache()->readQuery(*scenePage(0, gql::FetchPolicy::CacheFirst)), nullptr);
  auto answer = nextAnswer(client->request(scenePage(0, gql::FetchPolicy::CacheAndNetwork)));
  ASSERT_TRUE(answer);
  // CacheAndNetwork gives a cached answer first when there is one, so a first answer from the link
  // shows the cache was empty.
  EXPECT_EQ(answer->dataSource, DataSource::Link);
}

TEST_F(GraphqlClient, AuthorizationNeverFollowsARedirect) {
  // A second host that records what reaches it, and an endpoint that redirects there.
  QHttpServer other;
  // "none" is a marker, not a header value: a request arriving without the header would overwrite
  // it with an empty one. It therefore tells "never reached" from "reached without authorization".
  QByteArray seenAuthorization = "none";
  int otherRequests = 0;
  other.route("/graphql", [&](const QHttpServerRequest& r) {
    ++otherRequests;
    seenAuthorization = r.value("Authorization");
    return QHttpServerResponse("application/json", R"({"data":{}})");
  });
  // No port is given, so the system picks a free one; the number is needed before the redirect can
  // name it.
  const quint16 otherPort = other.listen(QHostAddress::LocalHost);
  QHttpServer redirecting;
  redirecting.route("/graphql", [&](const QHttpServerRequest&) {
    QHttpServerResponse r(QHttpServerResponder::StatusCode::TemporaryRedirect);
    r.setHeader("Location", QByteArray("http://localhost:") + QByteArray::number(otherPort) + "/graphql");
    return r;
  });
  const quint16 port = redirecting.listen(QHostAddress::LocalHost);

  auto link = std::make_shared<api::AuthLink>(
      fakes::fixedToken(token),
      std::make_shared<api::HttpLink>(QUrl(QStringLiteral("http://127.0.0.1:%1/graphql").arg(port))));
  auto client = std::make_shared<api::GraphqlClient>(
      link, std::make_shared<api::NormalizedCache>(std::make_shared<fakes::RepositoryCacheStore>(session.openBox())));
  auto answer = nextAnswer(client->request(remoteConfigReq(gql::FetchPolicy::NetworkOnly)));
  ASSERT_TRUE(answer);
  // The redirect is not followed at all, so its status, being 300 or above, ends as a link
  // failure.
  EXPECT_TRUE(answer->linkException.has_value());
  EXPECT_EQ(otherRequests, 0);
  EXPECT_EQ(seenAuthorization, "none");
}

// The user is taken by value so that the coroutine's frame keeps it alive while the token is
// awaited; a reference could dangle once the caller has returned.
QCoro::Task<std::optional<QString>> userToken(IdentityUserPtr user, bool forceRefresh) {
  QString token = co_await user->idToken(forceRefresh);
  co_return std::optional<QString>(std::move(token));
}

// A token that looks fresh here but that the endpoint refuses (its clock an hour ahead, or the
// token revoked there): the request asks once for a new one and goes again. A sign-in the service
// ended gets one refresh, refused, and the request fails without more sends.
TEST_F(GraphqlClient, ATokenTheEndpointRefusesIsRenewedOnceForTheRequest) {
  // The service runs on the system clock, while the cases move only the cloud's clock. That gap is
  // what makes a token look fresh here and expired at the endpoint.
  RestIdentityService identity(session.cloud.baseUrl(), QStringLiteral("fake-api-key"),
                               std::make_shared<MemorySecretStore>(), std::make_shared<SystemClock>());
  const IdentityUserPtr user = fakes::runTask(identity.signInAnonymously());
  ASSERT_TRUE(user);
  auto link = std::make_shared<api::AuthLink>([user](bool force) { return userToken(user, force); },
                                              std::make_shared<api::HttpLink>(session.endpoint()));
  auto client = std::make_shared<api::GraphqlClient>(
      link, std::make_shared<api::NormalizedCache>(std::make_shared<fakes::RepositoryCacheStore>(session.openBox())));
  const QString refreshPath = QStringLiteral("/securetoken.googleapis.com/v1/token");
  struct Case {
    const char* name;
    std::function<void()> spoil;
    bool renewable;
  };
  // The cases share one user and one client, and what they do to the cloud is not undone. Ending
  // the sign-in must stay last, since no token can be renewed after it. The clock moves 3601
  // seconds, one second more than an hour.
  const std::vector<Case> cases = {
      {"the endpoint's clock an hour ahead", [&] { session.cloud.advanceClock(3601); }, true},
      {"the ID tokens revoked", [&] { session.cloud.control(QStringLiteral("auth/id-tokens/revoke")); }, true},
      {"the sign-in ended", [&] { session.cloud.control(QStringLiteral("auth/sessions/revoke")); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The token is read before the refresh count is taken, so a refresh caused by this read would
    // not be mistaken for the request's own.
    const QByteArray before = fakes::runTask(user->idToken(false)).toUtf8();
    const qsizetype sent = session.cloud.graphqlRequests("GetRemoteConfigLatest").size();
    const int refreshes = session.cloud.requestCount(refreshPath);
    c.spoil();
    auto answer = nextAnswer(client->request(remoteConfigReq(gql::FetchPolicy::NetworkOnly)));
    ASSERT_TRUE(answer);
    // One refresh is expected in each case: a refused refresh is counted too, and is not tried
    // again.
    EXPECT_EQ(session.cloud.requestCount(refreshPath), refreshes + 1);
    const auto requests = session.cloud.graphqlRequests("GetRemoteConfigLatest");
    if (!c.renewable) {
      EXPECT_TRUE(answer->linkException.has_value());
      EXPECT_EQ(requests.size(), sent + 1);
      continue;
    }
    EXPECT_FALSE(answer->hasErrors()) << answer->linkException.value_or("");
    // The earlier count doubles as the index of the first new request. If sent is 2, the list must
    // now hold 4: requests[2] went out with the old token and requests[3] with the renewed one.
    ASSERT_EQ(requests.size(), sent + 2);
    EXPECT_EQ(requests[sent].header("authorization"), before);
    // Asking without force returns the renewed token, which shows that the user kept it and that
    // later requests need no refresh of their own.
    const QByteArray after = fakes::runTask(user->idToken(false)).toUtf8();
    EXPECT_NE(after, before);
    EXPECT_EQ(requests[sent + 1].header("authorization"), after);
  }
}

}  // namespace
