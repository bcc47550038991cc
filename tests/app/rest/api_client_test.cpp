// The REST client stack over real HTTP on the fake cloud: which failures are sent again and when,
// time-outs, status rules, the token and the failure texts.
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QTcpSocket>

#include "app/rest/composable_api_client.h"
#include "app/rest/creator_api_client.h"
#include "app/rest/iap_api_client.h"
#include "app/rest/render_api_client.h"
#include "app/utils/logging.h"
#include "tests/app/rest/rest_fixture.h"
#include "tests/support/log_capture.h"

namespace vorlane::rest_testing {
namespace {

const QString kMeDetail = QStringLiteral("/creator-api/v2/creators/me-detail");
const QString kRenderDetail = QStringLiteral("/render-api/v2/renders/detail/5");
const QString kCreateStill = QStringLiteral("/render-api/v2/renders/create-still");

using ApiClientTest = RestFixture;

TEST_F(ApiClientTest, ThreeBusyRepliesThenSuccessAreFourSendsAfterTheWaits) {
  cloud->scriptStatuses(kMeDetail, {503, 503, 503});
  auto client = makeClient<CreatorApiClient>();
  const CreatorFull me = drive(client->getMeDetailV2());
  EXPECT_FALSE(me.username.empty());
  EXPECT_EQ(sendTimes(kMeDetail), (std::vector<Duration>{0ms, 500ms, 2500ms, 6500ms}));
  // The token is asked for again before every send, never forcibly refreshed.
  EXPECT_EQ(tokens->asked, 4);
  EXPECT_EQ(tokens->forced, 0);
}

TEST_F(ApiClientTest, AStatusStillFailingAfterThreeRetriesReachesTheCaller) {
  cloud->scriptStatuses(kMeDetail, {503, 503, 503, 503, 0});
  auto client = makeClient<CreatorApiClient>();
  const auto failure = failureOf<ApiException>(client->getMeDetailV2());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->statusCode(), 503);
  EXPECT_EQ(failure->message(), "Service Unavailable (503)");
  EXPECT_EQ(sendTimes(kMeDetail).size(), 4u);
  EXPECT_FALSE(failure->error());
  ASSERT_TRUE(failure->data());
  EXPECT_EQ((*failure->data())["message"], "Injected failure");
}

TEST_F(ApiClientTest, SendsPerStatusForReadsAndCommands) {
  // A command is sent again only when the service cannot have acted on it.
  struct Case {
    int status;
    size_t readSends;
    size_t commandSends;
  };
  const std::vector<Case> cases = {
      {500, 1, 1}, {501, 1, 1}, {404, 1, 1}, {401, 1, 1}, {422, 1, 1}, {300, 1, 1}, {408, 4, 1},
      {502, 4, 1}, {504, 4, 1}, {520, 4, 1}, {599, 4, 1}, {429, 4, 4}, {503, 4, 4},
  };
  auto client = makeClient<RenderApiClient>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    sends.clear();
    cloud->clearFaults();
    cloud->failNext(kRenderDetail, 10, c.status);
    cloud->failNext(kCreateStill, 10, c.status);
    const auto read = failureOf<ApiException>(client->getRenderV2(5));
    const auto command = failureOf<ApiException>(client->createStillRenderV2(Json{{"take_id", 1}}));
    ASSERT_TRUE(read && command);
    EXPECT_EQ(read->statusCode(), c.status);
    EXPECT_EQ(command->statusCode(), c.status);
    EXPECT_EQ(sendTimes(kRenderDetail).size(), c.readSends);
    EXPECT_EQ(sendTimes(kCreateStill).size(), c.commandSends);
  }
}

TEST_F(ApiClientTest, OnlyTwoHundredsSucceed) {
  auto client = makeClient<RenderApiClient>();
  for (const int status : {200, 201, 299}) {
    SCOPED_TRACE(status);
    cloud->failNext(QStringLiteral("/render-api/v2/renders/detail-ws/"), 1, status, "{}");
    EXPECT_EQ(drive(client->getRenderWsV2(9)), Json::object());
  }
  // 204 carries no body: the call worked, but what came back is no object.
  cloud->failNext(QStringLiteral("/render-api/v2/renders/detail-ws/"), 1, 204, "{}");
  EXPECT_TRUE(failureOf<JsonReadError>(client->getRenderWsV2(9)));
  cloud->failNext(QStringLiteral("/render-api/v2/renders/detail-ws/"), 1, 300, "{}");
  const auto failure = failureOf<ApiException>(client->getRenderWsV2(9));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->statusCode(), 300);
  EXPECT_TRUE(failure->message().ends_with(" (300)")) << failure->message();
}

TEST_F(ApiClientTest, AReplyPastTheReceiveTimeOutIsResentForAReadNotForACommand) {
  RestTimeouts timeouts;
  timeouts.connect = 100ms;
  timeouts.receive = 200ms;
  auto render = makeClient<RenderApiClient>(timeouts);
  auto iap = makeClient<IapApiClient>(timeouts);
  const QString take = QStringLiteral("/render-api/v2/takes/detail/42");
  const QString checkout = QStringLiteral("/iap-api/v1/stripe/create-checkout-session");
  cloud->holdNext(take, 4);
  cloud->holdNext(checkout, 4);

  std::vector<std::optional<ApiException>> failures;
  failures.push_back(failureOf<ApiException>(render->getTakeV2(42)));
  StripeCheckoutIn checkoutIn;
  checkoutIn.offerUid = "offer_100";
  checkoutIn.quantity = 1;
  failures.push_back(failureOf<ApiException>(iap->createStripeCheckoutSession(checkoutIn)));
  for (const auto& failure : failures) {
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->statusCode(), 0);
    EXPECT_EQ(failure->message(), "Connection timeout. Please check your internet connection.");
    EXPECT_FALSE(failure->data());
    ASSERT_TRUE(failure->error());
    EXPECT_EQ(failure->error()->kind, TransportError::Kind::ReceiveTimeout);
    // Shown to the user, it is the exception's own sentence.
    EXPECT_EQ(failure->toString(), "Connection timeout. Please check your internet connection.");
  }
  EXPECT_EQ(sendTimes(take).size(), 4u);
  EXPECT_EQ(sendTimes(checkout).size(), 1u);
  EXPECT_TRUE(cloud->checkoutSessions().empty());
}

// A read without a body cannot tell its connection from its wait for the reply: it waits the reply's
// limit once, not the connection's limit on top of it. With a connection limit longer than the
// service's delay, adding the two would see the late reply arrive and succeed.
TEST_F(ApiClientTest, AReadWithoutABodyWaitsTheReceiveLimitAlone) {
  RestTimeouts timeouts;
  timeouts.connect = 10min;
  timeouts.receive = 200ms;
  auto render = makeClient<RenderApiClient>(timeouts);
  const QString take = QStringLiteral("/render-api/v2/takes/detail/42");
  cloud->delayNext(take, 4, 3000);
  const auto failure = failureOf<ApiException>(render->getTakeV2(42));
  ASSERT_TRUE(failure);
  ASSERT_TRUE(failure->error());
  EXPECT_EQ(failure->error()->kind, TransportError::Kind::ReceiveTimeout);
  EXPECT_EQ(sendTimes(take).size(), 4u);
}

// A limit is a minimum: no read gives up on its reply before its receive limit on the monotonic
// clock. Several at once, of lengths that coarse timers would round to shared boundaries, some of
// them earlier. Each read's first send is held; its second send follows the end of its first wait.
TEST_F(ApiClientTest, NoReceiveLimitEndsEarly) {
  using std::chrono::steady_clock;
  const std::vector<std::chrono::milliseconds> lengths = {110ms, 250ms, 333ms,  500ms,  615ms,
                                                          740ms, 870ms, 1000ms, 1130ms, 1270ms};
  struct Read {
    std::int64_t takeId;
    QString path;
    std::unique_ptr<RenderApiClient> client;
    steady_clock::time_point start;
    std::optional<steady_clock::time_point> resent;
    int sends = 0;
  };
  std::vector<Read> reads;
  for (size_t i = 0; i < lengths.size(); ++i) {
    RestTimeouts timeouts;
    timeouts.receive = lengths[i];
    const std::int64_t id = 81 + static_cast<std::int64_t>(i);  // two digits: no path is another's prefix
    reads.push_back(
        {id, QStringLiteral("/render-api/v2/takes/detail/%1").arg(id), makeClient<RenderApiClient>(timeouts), {}, {}});
    cloud->holdNext(reads.back().path, 1);
  }
  QObject::connect(cloud.get(), &fake_cloud::FakeCloud::requestReceived, cloud.get(),
                   [&](const QString&, const QString& path) {
                     for (Read& r : reads) {
                       if (r.path == path && ++r.sends == 2) r.resent = steady_clock::now();
                     }
                   });
  auto one = [](Read* r) -> QCoro::Task<int> {
    r->start = steady_clock::now();
    try {
      co_await r->client->getTakeV2(r->takeId);
    } catch (const ApiException&) {
      // Whatever the second send gets: only the first wait counts here.
    }
    co_return 0;
  };
  auto all = [&one](std::vector<Read>* list) -> QCoro::Task<int> {
    std::vector<QCoro::Task<int>> running;
    for (Read& r : *list) running.push_back(one(&r));
    for (auto& task : running) co_await task;
    co_return 0;
  };
  drive(all(&reads));
  for (size_t i = 0; i < reads.size(); ++i) {
    SCOPED_TRACE(lengths[i].count());
    ASSERT_TRUE(reads[i].resent);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(*reads[i].resent - reads[i].start), lengths[i]);
  }
  cloud->releaseHeld();
}

TEST_F(ApiClientTest, NoServiceListeningIsANoConnectionFailureRetriedEvenForCommands) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
  closed.close();
  auto client = makeClient<RenderApiClient>({}, nowhere);
  for (const bool command : {false, true}) {
    SCOPED_TRACE(command);
    tokens->asked = 0;
    const auto failure =
        command ? failureOf<ApiException>(client->cancelRenderV2(3)) : failureOf<ApiException>(client->getRenderV2(3));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->statusCode(), 0);
    EXPECT_EQ(failure->message(), "No internet connection. Please check your network.");
    ASSERT_TRUE(failure->error());
    EXPECT_EQ(failure->error()->kind, TransportError::Kind::Connection);
    // Nothing reached a service, so even a command is tried four times.
    EXPECT_EQ(tokens->asked, 4);
  }
}

TEST_F(ApiClientTest, ACommandWhoseConnectionIsNeverMadeIsTriedAgain) {
  // A peer whose queue of connections is full: new ones are never set up.
  QTcpServer full;
  ASSERT_TRUE(full.listen(QHostAddress::LocalHost));
  full.pauseAccepting();
  std::vector<std::unique_ptr<QTcpSocket>> queued;
  for (int i = 0; i < 200; ++i) {
    queued.push_back(std::make_unique<QTcpSocket>());
    queued.back()->connectToHost(QHostAddress::LocalHost, full.serverPort());
  }
  const auto pendingCount = [&] {
    int n = 0;
    for (const auto& socket : queued) n += socket->state() != QAbstractSocket::ConnectedState;
    return n;
  };
  // Ends early where the system takes every connection; otherwise the full queue stays full.
  fakes::processEventsUntil([&] { return pendingCount() == 0; }, 2000);
  const int pending = pendingCount();
  if (pending == 0) GTEST_SKIP() << "the system queues every connection";

  RestTimeouts timeouts;
  timeouts.connect = 300ms;
  auto client =
      makeClient<RenderApiClient>(timeouts, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(full.serverPort())));
  const auto failure = failureOf<ApiException>(client->createStillRenderV2(Json{{"take_id", 1}}));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->statusCode(), 0);
  EXPECT_EQ(failure->message(), "Connection timeout. Please check your internet connection.");
  ASSERT_TRUE(failure->error());
  EXPECT_EQ(failure->error()->kind, TransportError::Kind::ConnectTimeout);
  EXPECT_FALSE(failure->error()->requestSent);
  EXPECT_EQ(tokens->asked, 4);
}

TEST_F(ApiClientTest, ACommandThatStallsOnTheWayOutIsNotSentAgain) {
  // A peer that takes the connection but never reads: the body stops going out.
  QTcpServer stalling;
  ASSERT_TRUE(stalling.listen(QHostAddress::LocalHost));
  std::vector<std::unique_ptr<QTcpSocket>> accepted;
  QObject::connect(&stalling, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* socket = stalling.nextPendingConnection()) {
      socket->setReadBufferSize(1);
      accepted.emplace_back(socket);
    }
  });
  // The HTTP stack hands the body to its socket at once, so the stall shows as a reply that never
  // comes: either way a time-out after part of the command went out.
  RestTimeouts timeouts;
  timeouts.send = 300ms;
  timeouts.receive = 300ms;
  auto client =
      makeClient<ComposableApiClient>(timeouts, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(stalling.serverPort())));
  const Json big{{"name", std::string(16 * 1024 * 1024, 'x')}};
  const auto failure = failureOf<ApiException>(client->updateComposableV2(1, big));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->statusCode(), 0);
  EXPECT_EQ(failure->message(), "Connection timeout. Please check your internet connection.");
  ASSERT_TRUE(failure->error());
  EXPECT_TRUE(failure->error()->isTimeout());
  EXPECT_TRUE(failure->error()->requestSent);
  EXPECT_EQ(tokens->asked, 1);
}

TEST_F(ApiClientTest, ADroppedCommandIsNotSentAgainByTheClient) {
  // The connection closes after the whole request went out: the service may have acted, so the
  // client does not send it again (each of its attempts asks for the token once).
  const QString cancel = QStringLiteral("/render-api/v2/renders/3/cancel");
  cloud->dropNext(kCreateStill, 10);
  cloud->dropNext(cancel, 10);
  auto client = makeClient<RenderApiClient>();
  for (const bool withBody : {false, true}) {
    SCOPED_TRACE(withBody);
    tokens->asked = 0;
    const auto failure = withBody ? failureOf<ApiException>(client->createStillRenderV2(Json{{"take_id", 1}}))
                                  : failureOf<ApiException>(client->cancelRenderV2(3));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->statusCode(), 0);
    EXPECT_EQ(failure->message(), "No internet connection. Please check your network.");
    EXPECT_EQ(tokens->asked, 1);
  }
  // Nor does the HTTP stack below it.
  EXPECT_EQ(sendTimes(kCreateStill).size(), 1u);
  EXPECT_EQ(sendTimes(cancel).size(), 1u);
  // A read is tried again.
  cloud->dropNext(kRenderDetail, 10);
  tokens->asked = 0;
  EXPECT_TRUE(failureOf<ApiException>(client->getRenderV2(5)));
  EXPECT_EQ(tokens->asked, 4);
}

TEST_F(ApiClientTest, RepliesThatDoNotFitTheirRecordAreNotSentAgain) {
  auto creator = makeClient<CreatorApiClient>();
  auto composable = makeClient<ComposableApiClient>();
  struct Case {
    const char* what;
    int status;
    QByteArray body;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a list for an object", 200, "[]", "Failed to convert response data to type CreatorFull"},
      {"no body", 204, "{}", "Failed to convert response data to type CreatorFull"},
      {"JSON that does not parse", 200, "{\"id\": ", "FormatException: reply is not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sends.clear();
    cloud->failNext(kMeDetail, 1, c.status, c.body);
    const auto failure = failureOf<ApiException>(creator->getMeDetailV2());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), c.message);
    EXPECT_EQ(failure->statusCode(), c.status);
    EXPECT_EQ(sendTimes(kMeDetail).size(), 1u);
  }

  const QString list = QStringLiteral("/composable-api/v2/composable-versions/list-versions/8");
  cloud->failNext(list, 1, 200, "[]");
  EXPECT_TRUE(drive(composable->listVersions(8)).empty());
  cloud->failNext(list, 1, 200, "{}");
  const auto notAList = failureOf<ApiException>(composable->listVersions(8));
  ASSERT_TRUE(notAList);
  EXPECT_EQ(notAList->message(), "Failed to convert response data to type List<ComposableVersionPeekV2>");
  cloud->failNext(list, 1, 200, R"([{"id": 1}, 2])");
  EXPECT_TRUE(failureOf<ApiException>(composable->listVersions(8)));
  // An object that does not read as the record fails the call the same way.
  const QString detail = QStringLiteral("/composable-api/v2/composables/detail/8");
  cloud->failNext(detail, 1, 200, R"({"id": 8, "uid": "c-8"})");
  const auto notAComposable = failureOf<ApiException>(composable->getComposable(8));
  ASSERT_TRUE(notAComposable);
  EXPECT_EQ(notAComposable->message(), "Failed to convert response data to type Composable");

  // A detail-ws reply is not read as a record: what is not an object is a plain type error.
  const QString ws = QStringLiteral("/composable-api/v2/composables/detail-ws/8");
  cloud->failNext(ws, 1, 200, "{}");
  EXPECT_EQ(drive(composable->getComposableWsV2(8)), Json::object());
  cloud->failNext(ws, 1, 200, "[]");
  EXPECT_TRUE(failureOf<JsonReadError>(composable->getComposableWsV2(8)));
}

class FailingTokenSource final : public IdTokenSource {
 public:
  QCoro::Task<std::optional<QString>> idToken(bool) override {
    throw std::runtime_error("token refresh failed");
    co_return std::nullopt;
  }
};

TEST_F(ApiClientTest, WithoutAUserTheRequestGoesOutBareAndTheRefusalIsNotRetried) {
  // No user, or a token that cannot be had: the call is made without one and refused.
  const std::vector<std::shared_ptr<IdTokenSource>> sources = {std::make_shared<CountingTokenSource>(std::nullopt),
                                                               std::make_shared<FailingTokenSource>()};
  for (size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(i);
    ApiClientOptions options;
    options.baseUrl = cloud->baseUrl();
    options.correlationId = QStringLiteral("2f1c7a9e-4b3d-4e8f-9a6b-1c2d3e4f5a6b");
    options.tokenSource = sources[i];
    options.delay = time;
    CreatorApiClient client(options);
    const auto failure = failureOf<ApiException>(client.getMeDetailV2());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->statusCode(), 401);
    EXPECT_EQ(failure->toString(), "Not authenticated (40100)");
    const auto sent = cloud->requests(kMeDetail);
    ASSERT_EQ(sent.size(), static_cast<qsizetype>(i + 1));
    EXPECT_TRUE(sent.last().header("authorization").isEmpty());
  }
}

TEST_F(ApiClientTest, TheTokenGoesOnlyToTheServiceAndNeverAlongARedirect) {
  QHttpServer elsewhere;
  int elsewhereRequests = 0;
  QByteArray elsewhereAuthorization;
  elsewhere.route("/collect", [&](const QHttpServerRequest& request) {
    ++elsewhereRequests;
    elsewhereAuthorization = request.value("authorization");
    return QHttpServerResponse(QHttpServerResponder::StatusCode::Ok);
  });
  const quint16 elsewherePort = elsewhere.listen(QHostAddress::LocalHost);
  ASSERT_NE(elsewherePort, 0);

  QHttpServer service;
  QByteArray serviceAuthorization;
  service.route("/creator-api/v2/creators/me-detail", [&](const QHttpServerRequest& request) {
    serviceAuthorization = request.value("authorization");
    QHttpServerResponse response(QHttpServerResponder::StatusCode::TemporaryRedirect);
    response.setHeader("Location", QStringLiteral("http://127.0.0.1:%1/collect").arg(elsewherePort).toUtf8());
    return response;
  });
  const quint16 servicePort = service.listen(QHostAddress::LocalHost);
  ASSERT_NE(servicePort, 0);

  auto client = makeClient<CreatorApiClient>({}, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(servicePort)));
  const auto failure = failureOf<ApiException>(client->getMeDetailV2());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->statusCode(), 307);
  EXPECT_EQ(serviceAuthorization, "Bearer " + accountToken.toUtf8());
  EXPECT_EQ(elsewhereRequests, 0);
  EXPECT_TRUE(elsewhereAuthorization.isEmpty());
}

TEST_F(ApiClientTest, TheTokenReachesNoLogLineOrFailureText) {
  const test::LogCapture log({.form = test::LogCapture::Form::message});
  auto client = makeClient<CreatorApiClient>();
  cloud->scriptStatuses(kMeDetail, {503, 503, 503, 503});
  const auto failure = failureOf<ApiException>(client->getMeDetailV2());
  ASSERT_TRUE(failure);
  std::vector<std::string> lines = log.lines();
  lines.push_back(failure->toString());
  lines.push_back(failure->what());
  for (const std::string& line : lines) EXPECT_EQ(line.find(accountToken.toStdString()), std::string::npos) << line;
}

TEST_F(ApiClientTest, TheFailureTextIsTheBackendsWhenTheBodyHoldsItsRecord) {
  auto client = makeClient<RenderApiClient>();
  struct Case {
    int status;
    QByteArray body;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {409, R"({"message": "dup", "code": 30005})", "Take already created. Refresh the page to get the latest status."},
      {404, R"({"message": "Render not found", "code": 40410})", "Render not found (40410)"},
      {404, R"({"detail": "Not Found"})", "Not Found (404)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    cloud->failNext(kRenderDetail, 1, c.status, c.body);
    const auto failure = failureOf<ApiException>(client->getRenderV2(5));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->toString(), c.shown);
  }
}

}  // namespace
}  // namespace vorlane::rest_testing
