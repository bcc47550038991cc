// The five service clients: each operation's path, body and query as the fake cloud receives them.
#include <QUrlQuery>

#include <functional>

#include "app/rest/composable_api_client.h"
#include "app/rest/creator_api_client.h"
#include "app/rest/iap_api_client.h"
#include "app/rest/render_api_client.h"
#include "app/rest/workspace_api_client.h"
#include "tests/app/rest/rest_fixture.h"
#include "tests/support/composable_seed.h"

namespace vorlane::rest_testing {
namespace {

// The five clients share the fixture's cloud, token source and manual clock, so their requests
// land in one log and carry the same account token.
class ServiceClientsTest : public RestFixture {
 protected:
  void SetUp() override {
    RestFixture::SetUp();
    creator = makeClient<CreatorApiClient>();
    workspace = makeClient<WorkspaceApiClient>();
    composable = makeClient<ComposableApiClient>();
    render = makeClient<RenderApiClient>();
    iap = makeClient<IapApiClient>();
  }
  std::unique_ptr<CreatorApiClient> creator;
  std::unique_ptr<WorkspaceApiClient> workspace;
  std::unique_ptr<ComposableApiClient> composable;
  std::unique_ptr<RenderApiClient> render;
  std::unique_ptr<IapApiClient> iap;
};

// Works from a table: for each row the cloud is given a canned reply for the path, the call is
// driven to its end, and the logged request is compared with the row. A new operation needs just a
// new row.
TEST_F(ServiceClientsTest, EveryOperationPostsItsPathAndBody) {
  const Json rename{{"name", "New name"}};
  // The keys are deliberately usable as an order check: they are not alphabetical, so a client
  // that sorted them would fail the dump comparison below.
  const Json still{{"take_id", 4}, {"composable_version_id", 5}, {"frame_start", 0}};
  struct Case {
    QString path;
    // A function and not a ready task, because a QCoro task starts running when it is created.
    // Tasks built in the table would start before failNext had set up their replies.
    std::function<QCoro::Task<bool>()> call;
    Json body;  // null: no body
    // Counts only while reply is empty; a reply given in the row wins over it.
    bool listReply = false;
    std::string reply = "";  // empty: an empty object or list
  };
  // Composable and version replies are read to their records, so those get seeded records.
  const std::string aComposable = fakes::composableSeed().composables.at(0).dump();
  const std::string aVersion = fakes::composableSeed().versions.at(0).dump();
  // Wraps tasks of different result types as Task<bool>, so that one function type fits the whole
  // table. An exception from the inner task passes through co_await and reaches drive. The lambda
  // captures nothing, and the task is moved into the coroutine's own parameter, so it lives as
  // long as the coroutine does.
  const auto run = [](auto task) -> QCoro::Task<bool> {
    co_await std::move(task);
    co_return true;
  };
  // The lambdas capture by reference, so run, rename and still have to stay alive until the loop
  // below is done.
  const std::vector<Case> cases = {
      {"/composable-api/v2/composables/detail/11", [&] { return run(composable->getComposable(11)); }, nullptr, false,
       aComposable},
      {"/composable-api/v2/composables/detail-ws/11", [&] { return run(composable->getComposableWsV2(11)); }, nullptr},
      {"/composable-api/v2/composables/11/update", [&] { return run(composable->updateComposableV2(11, rename)); },
       rename, false, aComposable},
      {"/composable-api/v2/composables/11/delete", [&] { return run(composable->deleteComposableV2(11)); }, nullptr,
       false, aComposable},
      {"/composable-api/v2/composables/11/reset-to-version", [&] { return run(composable->resetVersion(11, 77)); },
       Json{{"version_id", 77}}, false, aComposable},
      {"/composable-api/v2/composable-versions/detail/12", [&] { return run(composable->getComposableVersionV2(12)); },
       nullptr, false, aVersion},
      {"/composable-api/v2/composable-versions/detail-ws/12",
       [&] { return run(composable->getComposableVersionWsV2(12)); }, nullptr},
      {"/composable-api/v2/composable-versions/create",
       [&] { return run(composable->createComposableVersionV2(still)); }, still, false, aVersion},
      {"/composable-api/v2/composable-versions/12/update",
       [&] { return run(composable->updateComposableVersionV2(12, rename)); }, rename, false, aVersion},
      {"/composable-api/v2/composable-versions/12/retry", [&] { return run(composable->retryComposableVersionV2(12)); },
       nullptr, false, aVersion},
      {"/composable-api/v2/composable-versions/12/cancel",
       [&] { return run(composable->cancelComposableVersionV2(12)); }, nullptr, false, aVersion},
      {"/composable-api/v2/composable-versions/list-versions/11", [&] { return run(composable->listVersions(11)); },
       nullptr, true},
      {"/render-api/v2/renders/detail/13", [&] { return run(render->getRenderV2(13)); }, nullptr},
      {"/render-api/v2/renders/detail-ws/13", [&] { return run(render->getRenderWsV2(13)); }, nullptr},
      {"/render-api/v2/renders/create-still", [&] { return run(render->createStillRenderV2(still)); }, still},
      {"/render-api/v2/renders/create-video", [&] { return run(render->createVideoRenderV2(still)); }, still},
      {"/render-api/v2/renders/13/retry", [&] { return run(render->retryRenderV2(13)); }, nullptr},
      {"/render-api/v2/renders/13/cancel", [&] { return run(render->cancelRenderV2(13)); }, nullptr},
      {"/render-api/v2/takes/detail/42", [&] { return run(render->getTakeV2(42)); }, nullptr},
      {"/render-api/v2/takes/detail-ws/42", [&] { return run(render->getTakeWsV2(42)); }, nullptr},
      {"/render-api/v2/takes/42/update", [&] { return run(render->updateTakeV2(42, rename)); }, rename},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    // Despite its name, failNext serves here to script one successful reply with status 200. The
    // body is the row's reply if it has one, otherwise "[]" for a list and "{}" for the rest: the
    // list-versions row has no reply and listReply set, so it gets "[]".
    cloud->failNext(c.path, 1, 200, !c.reply.empty() ? QByteArray::fromStdString(c.reply) : c.listReply ? "[]" : "{}");
    drive(c.call());
    const auto sent = cloud->requests(c.path);
    // Exactly one request also means that the client did not retry. Being an ASSERT, it guards the
    // sent[0] reads that follow.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, "POST");
    // Not redundant with the lookup: requests() also finds entries by the start of their path, as
    // later tests use it, so the full path is compared here.
    EXPECT_EQ(sent[0].path, c.path);
    if (c.body.is_null()) {
      EXPECT_TRUE(sent[0].body.isEmpty());
    } else {
      const Json body = Json::parse(sent[0].body.toStdString());
      EXPECT_EQ(body, c.body);
      EXPECT_EQ(body.dump(), c.body.dump());  // key order as given
    }
    // The run's correlation id is the only query item.
    const QUrlQuery query(QString::fromLatin1(sent[0].rawQuery));
    ASSERT_EQ(query.queryItems().size(), 1);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("correlation_id")),
              QStringLiteral("2f1c7a9e-4b3d-4e8f-9a6b-1c2d3e4f5a6b"));
    // The token comes from the sign-in in SetUp, so this ties the header to the account and not to
    // a fixed text.
    EXPECT_EQ(sent[0].header("authorization"), "Bearer " + accountToken.toUtf8());
  }
}

// The version id must travel as the JSON number 9, not as the string "9".
TEST_F(ServiceClientsTest, TheVersionToResetToIsSentAsANumber) {
  cloud->failNext(QStringLiteral("/composable-api/v2/composables/3/reset-to-version"), 1, 200,
                  QByteArray::fromStdString(fakes::composableSeed().composables.at(0).dump()));
  drive(composable->resetVersion(3, 9));
  const Json body =
      Json::parse(cloud->requests(QStringLiteral("/composable-api/v2/composables/3/")).at(0).body.toStdString());
  EXPECT_TRUE(body["version_id"].is_number_integer());
}

TEST_F(ServiceClientsTest, AccountWorkspaceAndOffersComeFromTheService) {
  const CreatorFull me = drive(creator->getMeDetailV2());
  ASSERT_FALSE(me.memberWorkspaces.empty());
  // The id is taken from the account's own reply, so the workspace lookup follows what the service
  // said and needs no seeded id written here.
  const std::int64_t id = me.memberWorkspaces[0].id;
  const Workspace detail = drive(workspace->getWorkspace(id));
  EXPECT_EQ(detail.id, id);
  EXPECT_EQ(detail.name, me.memberWorkspaces[0].name);
  EXPECT_EQ(cloud->requests(QStringLiteral("/workspace-api/v1/workspaces/detail/")).at(0).path,
            QStringLiteral("/workspace-api/v1/workspaces/detail/%1").arg(id));

  // Whatever the user's locale, the offers are asked for the one market.
  for (const bool livemode : {false, true}) {
    const std::vector<CreditsBundleOffer> offers = drive(iap->getCreditsBundleOffers(livemode));
    ASSERT_FALSE(offers.empty());
    EXPECT_EQ(offers[0].uid, "offer_100");
    EXPECT_EQ(offers[0].offerType.toJson()["offer_type_key"], "StripeCreditsBundleOfferType");
    // The log keeps growing over the loop, so on the second pass it holds the livemode=false
    // request as well; last() picks the one just made.
    const Json body =
        Json::parse(cloud->requests(QStringLiteral("/iap-api/v1/credits-bundle-offers")).last().body.toStdString());
    EXPECT_EQ(body.dump(), Json({{"livemode", livemode}, {"country_code", "US"}}).dump());
  }
}

TEST_F(ServiceClientsTest, ACheckoutSessionPointsToAPageTheServiceServes) {
  StripeCheckoutIn checkout;
  checkout.offerUid = "offer_100";
  checkout.quantity = 2;
  const StripeCheckoutResponse session = drive(iap->createStripeCheckoutSession(checkout));
  // The page address must lead back to this run's cloud, port included. It is then fetched with a
  // plain network manager, without the client's token, much as a browser would open it.
  const QUrl page(QString::fromStdString(session.checkoutUrl));
  EXPECT_EQ(page.host(), cloud->baseUrl().host());
  EXPECT_EQ(page.port(), cloud->baseUrl().port());
  QNetworkAccessManager network;
  std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(page)));
  fakes::processEventsUntil([&] { return reply->isFinished(); });
  EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
  EXPECT_TRUE(reply->readAll().contains("offer_100"));
  // Guards begin() on the next line, which must not be dereferenced on an empty map.
  ASSERT_EQ(cloud->checkoutSessions().size(), 1u);
  const Json sent = cloud->checkoutSessions().begin()->second;
  // Only the offer and the quantity were set, so this also pins the defaults: unset fields are
  // sent with their values, new_email as null, instead of being left out. Comparing the dump fixes
  // the key order too.
  EXPECT_EQ(sent.dump(), R"({"new_email":null,"offer_uid":"offer_100","source":"CheckoutSourceHubMacOS",)"
                         R"("has_apple_pay":false,"quantity":2,"livemode":false})");

  // A request the service refuses is not sent again.
  StripeCheckoutIn unknownOffer = checkout;
  unknownOffer.offerUid = "offer_gone";
  const auto refused = failureOf<ApiException>(iap->createStripeCheckoutSession(unknownOffer));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->statusCode(), 404);
  // The number in brackets is the service's own code and differs from the HTTP status, 404.
  EXPECT_EQ(refused->toString(), "Offer not found (40404)");
  // One request from the accepted session and one from the refused one; a retry would make it
  // three.
  EXPECT_EQ(cloud->requests(QStringLiteral("/iap-api/v1/stripe/")).size(), 2);
}

}  // namespace
}  // namespace vorlane::rest_testing
