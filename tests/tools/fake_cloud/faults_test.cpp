// Fault injection: failing, delayed, held and dropped requests, cut streams and malformed events,
// in process and through the control path.
#include "tests/tools/fake_cloud/cloud_client.h"

#include <QElapsedTimer>
#include <QProcess>

namespace vorlane::fake_cloud::testing {
namespace {

using FaultsTest = FakeCloudTest;

// The fault path is a prefix with one shared count: 2 failures under "/macos/" are spent by
// appcast.json and then appcast.xml, so the third request gets its usual 200.
TEST_F(FaultsTest, NextRequestsFailWithTheGivenStatusThenRecover) {
  cloud->failNext(QStringLiteral("/macos/"), 2, 503);
  const Reply first = client->get(QStringLiteral("/macos/appcast.json"));
  EXPECT_EQ(first.status, 503);
  // Without a body of its own, a failure still answers in JSON, and its "code" repeats the status.
  EXPECT_EQ(first.json()["code"], 503);
  EXPECT_EQ(client->get(QStringLiteral("/macos/appcast.xml")).status, 503);
  EXPECT_EQ(client->get(QStringLiteral("/macos/appcast.json")).status, 200);
  // Other paths were never affected.
  cloud->failNext(QStringLiteral("/graphql"), 1, 500, R"({"errors":[]})");
  EXPECT_EQ(client->get(QStringLiteral("/index.json")).status, 200);
  // The GET of /index.json in between used up nothing, so the single failure set for /graphql is
  // still there for this POST. The body given to failNext comes back byte for byte.
  const Reply custom = client->post(QStringLiteral("/graphql"), "{}");
  EXPECT_EQ(custom.status, 500);
  EXPECT_EQ(custom.body, R"({"errors":[]})");
}

TEST_F(FaultsTest, AStatusSequencePlaysInTurnWithUsualAnswersBetween) {
  // A 0 takes a turn like any other entry but lets the usual answer through. Four requests against
  // {503, 0, 502} give 503, 200, 502, and then 200 because the script has run out.
  cloud->scriptStatuses(QStringLiteral("/macos/appcast.json"), {503, 0, 502});
  std::vector<int> statuses;
  for (int i = 0; i < 4; ++i) statuses.push_back(client->get(QStringLiteral("/macos/appcast.json")).status);
  EXPECT_EQ(statuses, (std::vector<int>{503, 200, 502, 200}));

  // The control path takes the same kind of list under "statuses": 429 for the first request, the
  // usual answer for the second.
  const Reply scripted =
      client->postJson(QStringLiteral("/_control/v1/faults"), Json{{"path", "/index.json"}, {"statuses", {429, 0}}});
  ASSERT_EQ(scripted.status, 200);
  EXPECT_EQ(client->get(QStringLiteral("/index.json")).status, 429);
  EXPECT_EQ(client->get(QStringLiteral("/index.json")).status, 200);
}

// Four requests go out and three are kept. The cases differ on purpose: one with a query, one
// whose body is not JSON, one with an operation name, and one control call.
TEST_F(FaultsTest, RequestsAreKeptWithTheirBodiesByPathAndOperation) {
  client->post(QStringLiteral("/render-api/v2/renders/create-still?correlation_id=x"), R"({"take_id":1})");
  client->post(QStringLiteral("/render-api/v2/renders/create-still"), "not json");
  client->postJson(QStringLiteral("/graphql"),
                   Json{{"query", "query A { a }"}, {"operationName", "GetRemoteConfigLatest"}});
  client->get(QStringLiteral("/_control/v1/state"));

  // The argument is a path prefix, and the matches come back in order of arrival, so index 0 is
  // the post with the query.
  const auto stills = cloud->requests(QStringLiteral("/render-api/"));
  ASSERT_EQ(stills.size(), 2);
  EXPECT_EQ(stills[0].body, R"({"take_id":1})");
  // The query is kept apart from the path and without its question mark. That is why both posts
  // fall under a single key in by_path below.
  EXPECT_EQ(stills[0].rawQuery, "correlation_id=x");
  EXPECT_EQ(cloud->graphqlRequests("GetRemoteConfigLatest").size(), 1);
  EXPECT_EQ(cloud->requests().size(), 3);  // control calls are not kept

  const Json report = client->get(QStringLiteral("/_control/v1/requests")).json();
  const Json& still = report["by_path"]["/render-api/v2/renders/create-still"];
  EXPECT_EQ(still["count"], 2);
  // A body that parses as JSON is reported as that value, and one that does not as a plain string,
  // so the array mixes an object with "not json".
  EXPECT_EQ(still["bodies"], Json::array({Json{{"take_id", 1}}, "not json"}));
  EXPECT_EQ(report["by_operation"]["GetRemoteConfigLatest"]["count"], 1);
}

TEST_F(FaultsTest, ADelayedRequestWaitsItsDelayAndAHeldOneItsRelease) {
  cloud->delayNext(QStringLiteral("/macos/appcast.json"), 1, 150);
  QElapsedTimer sent;
  sent.start();
  const Reply delayed = client->get(QStringLiteral("/macos/appcast.json"));
  EXPECT_EQ(delayed.status, 200);
  // 5 % off 150 ms leaves 142.5, rounded down to whole milliseconds as elapsed() counts them.
  // There is no upper bound, so a slow machine cannot fail the test.
  EXPECT_GE(sent.elapsed(), 142);  // a coarse timer may fire 5 % early, never later ones sooner

  // Held: later requests pass it, and it is answered once released, over HTTP as a demo would.
  ASSERT_EQ(
      client->postJson(QStringLiteral("/_control/v1/faults"), Json{{"path", "/macos/appcast.json"}, {"hold", true}})
          .status,
      200);
  // Started directly on the network manager, because client->get returns only with a finished
  // reply and this one cannot finish before the release further down.
  QNetworkReply* held = client->network().get(QNetworkRequest(client->url(QStringLiteral("/macos/appcast.json"))));
  bool heldDone = false;
  QObject::connect(held, &QNetworkReply::finished, [&] { heldDone = true; });
  // The held request must have arrived before the next one is sent. Otherwise the second could
  // take the hold in its place, and its get would wait for a release that comes only later.
  ASSERT_TRUE(waitUntil([&] { return cloud->heldCount() == 1; }));
  // The fault named no count, so it held one request, and a second one to the same path passes.
  EXPECT_EQ(client->get(QStringLiteral("/macos/appcast.json")).status, 200);
  EXPECT_FALSE(heldDone);
  const Reply release = client->postJson(QStringLiteral("/_control/v1/faults/release"), Json::object());
  ASSERT_EQ(release.status, 200);
  EXPECT_EQ(release.json()["released"], 1);
  // send takes the reply that is already under way and waits for it. The build_number below shows
  // that a released request gets the real appcast, not an empty 200.
  const Reply late = client->send(held);
  EXPECT_EQ(late.status, 200);
  EXPECT_TRUE(late.json().contains("build_number"));
  EXPECT_EQ(cloud->heldCount(), 0);
  // Releasing with nothing held is harmless and reports 0.
  EXPECT_EQ(cloud->releaseHeld(), 0);
}

TEST_F(FaultsTest, HeldRequestsWaitUntilReleasedThenGetTheirUsualAnswers) {
  // One hold of 2 on the prefix covers both paths requested below, one request each.
  cloud->holdNext(QStringLiteral("/macos/"), 2);
  std::vector<QNetworkReply*> held;
  for (const char* path : {"/macos/appcast.json", "/macos/appcast.xml"}) {
    held.push_back(client->network().get(QNetworkRequest(client->url(QString::fromLatin1(path)))));
  }
  // A reply that has no status yet has an invalid attribute, which toInt turns into 0.
  const auto status = [](QNetworkReply* r) { return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
  // Held requests are counted when they arrive, not when they are answered. Both must be in before
  // the releases below, whose results count what is held at that moment.
  ASSERT_TRUE(waitUntil([&] {
    return cloud->requestCount(QStringLiteral("/macos/appcast.json")) == 1 &&
           cloud->requestCount(QStringLiteral("/macos/appcast.xml")) == 1;
  }));
  // Other requests go on; the held ones wait however long the loop runs.
  EXPECT_EQ(client->get(QStringLiteral("/index.json")).status, 200);
  // The GET above ran the event loop through a whole exchange, so an answer to either held request
  // had its chance to come in.
  EXPECT_FALSE(held[0]->isFinished());
  EXPECT_FALSE(held[1]->isFinished());

  // With a path, only the requests held on it are released: the xml one finishes while the json
  // one stays open.
  EXPECT_EQ(cloud->releaseHeld(QStringLiteral("/macos/appcast.xml")), 1);
  ASSERT_TRUE(waitUntil([&] { return held[1]->isFinished(); }));
  EXPECT_EQ(status(held[1]), 200);
  EXPECT_FALSE(held[0]->isFinished());
  // An empty object names no path and so releases whatever is still held, here the one json
  // request.
  const Reply released = client->postJson(QStringLiteral("/_control/v1/faults/release"), Json::object());
  EXPECT_EQ(released.json()["released"], 1);
  ASSERT_TRUE(waitUntil([&] { return held[0]->isFinished(); }));
  EXPECT_EQ(status(held[0]), 200);
  // Parsing with exceptions off turns a bad body into a discarded value. contains then returns
  // false, so the check fails instead of throwing.
  EXPECT_TRUE(Json::parse(held[0]->readAll().toStdString(), nullptr, false).contains("build_number"));
  // The network manager leaves finished replies to its caller to delete.
  for (QNetworkReply* r : held) r->deleteLater();
  // The hold was used up.
  EXPECT_EQ(client->get(QStringLiteral("/macos/appcast.json")).status, 200);
}

TEST_F(FaultsTest, DroppedRequestGetsNoAnswer) {
  // A client may send again once when a reused connection closes, so drop a few.
  cloud->dropNext(QStringLiteral("/index.json"), 3);
  const Reply dropped = client->get(QStringLiteral("/index.json"));
  // The connection closed before any status line came, so the status is 0 and only the network
  // error tells what happened.
  EXPECT_EQ(dropped.status, 0);
  EXPECT_NE(dropped.error, QNetworkReply::NoError);
  // The client may have used fewer than three drops. Any left over would swallow the next GET.
  cloud->clearFaults();
  EXPECT_EQ(client->get(QStringLiteral("/index.json")).status, 200);
}

TEST_F(FaultsTest, EventStreamCanBeCutAndFedAMalformedEvent) {
  // Even an empty subscription list is greeted with two blocks. Waiting for them puts the
  // malformed event at index 2.
  SseListener stream(*client, Json::array());
  ASSERT_TRUE(stream.waitForBlocks(2));
  cloud->sendMalformedEvent();
  ASSERT_TRUE(stream.waitForBlocks(3));
  // The malformed part is the data, not the framing: the block arrives whole and has an event
  // name, but its data does not parse as JSON.
  EXPECT_FALSE(stream.blocks()[2].event.empty());
  EXPECT_TRUE(Json::parse(stream.blocks()[2].data, nullptr, false).is_discarded());

  cloud->cutEventStreams();
  ASSERT_TRUE(waitUntil([&] { return stream.finished(); }));
  EXPECT_EQ(cloud->eventStreamCount(), 0);
}

TEST_F(FaultsTest, EventStreamOpeningCanFail) {
  // Opening a stream is a request like any other, so a prefix fault covers it. The count of 1 is
  // spent on the first listener, and the second opens normally.
  cloud->failNext(QStringLiteral("/_rig/"), 1, 502);
  SseListener refused(*client, Json::array());
  ASSERT_TRUE(waitUntil([&] { return refused.finished(); }));
  EXPECT_EQ(refused.status(), 502);
  SseListener next(*client, Json::array());
  EXPECT_TRUE(next.waitForBlocks(2));
}

TEST_F(FaultsTest, ControlPathDoesTheSameOverHttp) {
  // Without a name this signs in ada, whose creator uid and owner id 1001 the filters below use.
  const Json account = client->signInAccount(*cloud);
  const Reply fault = client->postJson(QStringLiteral("/_control/v1/faults"),
                                       Json{{"path", "/creator-api/"}, {"count", 1}, {"status", 429}});
  ASSERT_EQ(fault.status, 200) << fault.body.toStdString();
  const QByteArray idToken = QByteArray::fromStdString(account["idToken"].get<std::string>());
  EXPECT_EQ(client->rest(idToken, QStringLiteral("/creator-api/v2/creators/me-detail")).status, 429);
  EXPECT_EQ(client->rest(idToken, QStringLiteral("/creator-api/v2/creators/me-detail")).status, 200);

  // A filter on the account needs the account's token beside it.
  SseListener stream(
      *client,
      Json::array(
          {{{"eventType", "render-token-balance-update"},
            {"oneOf", Json::array({{{"correlation_id", "cr_ada_lumen"}, {"authorization", idToken.toStdString()}}})}},
           {{"eventType", "creator-delta-update"}, {"oneOf", Json::array({{{"owner_id", 1001}}})}}}));
  // The two opening blocks show that the stream is registered. Pushed any earlier, the event could
  // miss it and "reached" would not be 1.
  ASSERT_TRUE(stream.waitForBlocks(2));
  const Reply pushed = client->postJson(
      QStringLiteral("/_control/v1/events"),
      Json{{"type", "creator-delta-update"}, {"data", {{"owner_id", 1001}, {"result_diff", {{"scene_count", 5}}}}}});
  EXPECT_EQ(pushed.json()["reached"], 1);
  ASSERT_TRUE(stream.waitForBlocks(3));
  EXPECT_EQ(stream.blocks()[2].event, "creator-delta-update");

  // Approving the newest login token, as the demo's phone would.
  const QByteArray anonymous = QByteArray::fromStdString(client->signUpAnonymously()["idToken"].get<std::string>());
  // The token is created by an anonymous user, then approved and read back in process by its uid.
  const std::string uid =
      client->graphql(anonymous, kCreateLoginToken, "CreateLoginToken").json()["data"]["createLoginToken"]["uid"];
  EXPECT_EQ(client->postJson(QStringLiteral("/_control/v1/login-tokens/approve"), Json::object()).status, 200);
  EXPECT_EQ(cloud->loginToken(QString::fromStdString(uid))["verified"], true);
  // Without a uid the newest token is approved, as above. A uid that matches no token is a 404.
  EXPECT_EQ(client->postJson(QStringLiteral("/_control/v1/login-tokens/approve"), Json{{"uid", "nope"}}).status, 404);

  EXPECT_EQ(client->postJson(QStringLiteral("/_control/v1/event-streams/cut"), Json::object()).status, 200);
  ASSERT_TRUE(waitUntil([&] { return stream.finished(); }));
}

TEST_F(FaultsTest, CrashReportsAreKeptWhenTheyCarryTheDsnKey) {
  // The DSN is a URL with the key as its user name and the project as its path. That path brings
  // its own leading slash, so "/api%1/envelope/" has none: "/7" would give "/api/7/envelope/".
  const QUrl dsn(cloud->serviceEnvironment().value(QStringLiteral("VORLANE_CRASH_DSN")));
  const QString path = QStringLiteral("/api%1/envelope/").arg(dsn.path());
  const QByteArray envelope =
      "{\"event_id\":\"9ec79c33ec9942ab8353589fcb2e04dc\"}\n{\"type\":\"event\"}\n{\"message\":\"boom\"}\n";
  const QByteArray auth = "Sentry sentry_version=7, sentry_key=" + dsn.userName().toUtf8();
  const Reply kept =
      client->post(path, envelope, {{"X-Sentry-Auth", auth}, {"Content-Type", "application/x-sentry-envelope"}});
  EXPECT_EQ(kept.status, 200);
  EXPECT_EQ(kept.json()["id"], "9ec79c33ec9942ab8353589fcb2e04dc");
  // The same envelope without the key is refused, and the list at the end shows that it was not
  // stored either.
  EXPECT_EQ(client->post(path, envelope).status, 401);

  // A single event goes to the project's store path.
  const QString store = QStringLiteral("/api%1/store/").arg(dsn.path());
  const QByteArray event = R"({"event_id":"0a1b2c3d4e5f40718293a4b5c6d7e8f9","level":"error"})";
  // The key is also accepted from this second header, written as "key=" among comma-separated
  // fields.
  const Reply stored =
      client->post(store, event, {{"X-Crash-Auth", "key=" + dsn.userName().toUtf8() + ", client=test"}});
  EXPECT_EQ(stored.status, 200);
  EXPECT_EQ(cloud->crashEnvelopes(), (QList<QByteArray>{envelope, event}));
}

TEST(FakeCloudExecutable, PrintsItsAddressAndServesUntilSigterm) {
  QProcess process;
  // Port 0 lets the system pick a free port, so runs side by side do not collide. The real address
  // is known only from the line the program prints.
  process.start(QStringLiteral(VORLANE_BINARY_DIR "/tools/fake_cloud/vorlane-fake-cloud"),
                {QStringLiteral("--port"), QStringLiteral("0")});
  ASSERT_TRUE(process.waitForStarted());
  ASSERT_TRUE(waitUntil([&] { return process.canReadLine(); }));
  const QString address = QString::fromUtf8(process.readLine()).trimmed();
  EXPECT_TRUE(address.startsWith(QStringLiteral("http://127.0.0.1:"))) << address.toStdString();

  // Braces are needed: with parentheses this would declare a function taking a QUrl named address.
  CloudClient client{QUrl(address)};
  EXPECT_EQ(client.get(QStringLiteral("/macos/appcast.json")).status, 200);

  process.terminate();  // SIGTERM
  ASSERT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }));
  // A process killed by an unhandled SIGTERM would count as a crash exit. A normal exit with code
  // 0 shows that the program caught the signal and returned by itself.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
}

TEST(FakeCloudExecutable, RefusesABadPort) {
  QProcess process;
  // "http" is not a number. The program must end by itself with code 2, without being told to
  // stop.
  process.start(QStringLiteral(VORLANE_BINARY_DIR "/tools/fake_cloud/vorlane-fake-cloud"),
                {QStringLiteral("--port"), QStringLiteral("http")});
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitCode(), 2);
}

}  // namespace
}  // namespace vorlane::fake_cloud::testing
