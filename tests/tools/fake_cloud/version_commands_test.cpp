// The version commands of the composable service: retry and cancel change the stored version and
// push the change as a partial update, create makes a Blender scene version and marks its
// composable, and the splat mutations answer a new splat.
#include "tests/tools/fake_cloud/cloud_client.h"

#include <QCryptographicHash>

namespace vorlane::fake_cloud::testing {
namespace {

// Sends version commands as a signed-in account and checks each in up to three places: the answer,
// the version read back, and the event stream. A listener is opened before the command and waits
// for the two blocks that come with opening the stream, so pushed events start at index 2.
// Commands sent through rest() carry the correlation id below, by which the delta subscriptions
// pick out their events. Builds are moved on by calls to the advance address, except in the last
// test, where the cloud's own timer does it.
constexpr char kCommandsRunCorrelation[] = "0b7d4c6e-2f4a-4c1e-9d3b-5a6f7e8d9c0b";  // what CloudClient::rest sends

class VersionCommandsTest : public FakeCloudTest {
 protected:
  void SetUp() override {
    FakeCloudTest::SetUp();
    account = QByteArray::fromStdString(client->signInAccount(*cloud)["idToken"].get<std::string>());
  }
  // Both kinds of partial update, narrowed to the correlation id of this client's REST calls, so
  // pushes with another cause do not shift the block numbers.
  Json deltaSubscriptions() const {
    Json subscriptions = Json::array();
    for (const char* kind : {"composable-delta-update", "composable-version-delta-update"}) {
      subscriptions.push_back(
          {{"eventType", kind}, {"oneOf", Json::array({{{"correlation_id", kCommandsRunCorrelation}}})}});
    }
    return subscriptions;
  }
  // Reads the version with a request of its own, so a comparison shows what was stored and not
  // only what a command answered.
  Json versionDetail(qint64 id) {
    return client->rest(account, QStringLiteral("/composable-api/v2/composable-versions/detail/%1").arg(id)).json();
  }
  QByteArray account;
};

TEST_F(VersionCommandsTest, RetryAndCancelChangeTheVersionAndPushTheirChange) {
  SseListener stream(*client, deltaSubscriptions());
  // Waiting here makes sure that the subscription stands before the first command; a push sent
  // earlier could be missed.
  ASSERT_TRUE(stream.waitForBlocks(2));
  const Reply retried = client->rest(account, QStringLiteral("/composable-api/v2/composable-versions/3201/retry"));
  ASSERT_EQ(retried.status, 200) << retried.body.toStdString();
  EXPECT_EQ(retried.json()["status"], (Json{{"status_type", "BuildingComposableVersionStatus"},
                                            {"stage", "QueuedForBuildingComposableBuildingStage"}}));
  // Already building: a second retry is refused.
  EXPECT_EQ(client->rest(account, QStringLiteral("/composable-api/v2/composable-versions/3201/retry")).status, 409);
  // Cancel is accepted because the retry above has put the version back into building.
  const Reply cancelled = client->rest(account, QStringLiteral("/composable-api/v2/composable-versions/3201/cancel"));
  ASSERT_EQ(cancelled.status, 200);
  // Comparing the dumped text covers every field and not just the status.
  EXPECT_EQ(versionDetail(3201).dump(), cancelled.json().dump());
  EXPECT_EQ(cancelled.json()["status"], Json({{"status_type", "CancelledComposableVersionStatus"}}));

  // Two opening blocks, one push for the retry and one for the cancel. The refused second retry
  // must push nothing, or its block would stand where the cancel's is expected.
  ASSERT_TRUE(stream.waitForBlocks(4));
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(stream.blocks()[2 + i].event, "composable-version-delta-update");
    const Json data = Json::parse(stream.blocks()[2 + i].data)["data"];
    EXPECT_EQ(data["composable_version_id"], 3201);
    const Json& answer = i == 0 ? retried.json() : cancelled.json();
    // The difference holds exactly the two changed fields, with the values that the command itself
    // answered.
    EXPECT_EQ(data["result_diff"], (Json{{"status", answer["status"]}, {"updated_at", answer["updated_at"]}}));
  }

  const QByteArray anonymous = QByteArray::fromStdString(client->signUpAnonymously()["idToken"].get<std::string>());
  // The answer to a foreign account is 404, the same as for the unknown version 999 below, and not
  // a 403.
  EXPECT_EQ(client->rest(anonymous, QStringLiteral("/composable-api/v2/composable-versions/3202/retry")).status, 404);
  EXPECT_EQ(client->rest(account, QStringLiteral("/composable-api/v2/composable-versions/999/cancel")).status, 404);
}

TEST_F(VersionCommandsTest, CreateMakesABlenderSceneAndMarksItsComposable) {
  SseListener stream(*client, deltaSubscriptions());
  ASSERT_TRUE(stream.waitForBlocks(2));
  const Json body = Json::parse(
      R"({"uid":"cv_3101","composable_id":301,"name":"Blend Original","platform_type":"DesktopAppPlatformType",)"
      R"("auto_generate_proxy":false,"composable_type_in":{"composable_type_key":"SceneComposableType",)"
      R"("scene_type":{"scene_type_key":"BlenderComposableSceneType","composable_version_id":3101}}})");
  const Reply created = client->rest(account, QStringLiteral("/composable-api/v2/composable-versions/create"), body);
  ASSERT_EQ(created.status, 200) << created.body.toStdString();
  const Json version = created.json();
  EXPECT_GT(version["id"].get<qint64>(), 3802);
  EXPECT_EQ(version["status"]["stage"], "QueuedForBuildingComposableBuildingStage");
  // The source version named in the request comes back under another key,
  // from_composable_version_id.
  EXPECT_EQ(version["composable_type"]["scene_type"]["from_composable_version_id"], 3101);
  // The number after the scene's highest, V3.
  EXPECT_EQ(version["content_version"], 4);
  EXPECT_EQ(version["composable_type"]["scene_type"]["blend_scene_status"]["status_type"],
            "GeneratingBlendSceneStatus");
  EXPECT_EQ(versionDetail(version["id"].get<qint64>()).dump(), version.dump());
  const Json composable = client->rest(account, QStringLiteral("/composable-api/v2/composables/detail/301")).json();
  // While the build is pending the new version is only marked as updating. It becomes the current
  // one when the build is done.
  EXPECT_EQ(composable["updating_composable_version_id"], version["id"]);

  // Creating pushes one event, and it is about the composable, though new versions are subscribed
  // to as well.
  ASSERT_TRUE(stream.waitForBlocks(3));
  EXPECT_EQ(stream.blocks()[2].event, "composable-delta-update");
  const Json data = Json::parse(stream.blocks()[2].data)["data"];
  EXPECT_EQ(data["composable_id"], 301);
  EXPECT_EQ(data["result_diff"]["updating_composable_version_id"], version["id"]);
  const Reply again = client->rest(account, QStringLiteral("/composable-api/v2/composable-versions/create"), body);
  // The same body makes another version and does not return the first: the number goes from 4 to
  // 5, although the first is still queued.
  EXPECT_EQ(again.json()["content_version"], 5) << again.body.toStdString();

  // The first body lacks most of its fields. The second has them, but asks for an asset, which
  // this command does not make.
  for (const char* bad :
       {R"({"uid":"cv_3101"})",
        R"({"uid":"cv_3101","composable_id":301,"name":"x","platform_type":"p",)"
        R"("auto_generate_proxy":false,"composable_type_in":{"composable_type_key":"AssetComposableType"}})"}) {
    EXPECT_EQ(
        client->rest(account, QStringLiteral("/composable-api/v2/composable-versions/create"), Json::parse(bad)).status,
        422)
        << bad;
  }
}

// The request for a Blender scene version made from version 3101 of composable 301, shared by the
// build tests. The account that sends it must own that scene.
const char* const kBlenderFrom3101 =
    R"({"uid":"cv_3101","composable_id":301,"name":"Blend Original","platform_type":"DesktopAppPlatformType",)"
    R"("auto_generate_proxy":false,"composable_type_in":{"composable_type_key":"SceneComposableType",)"
    R"("scene_type":{"scene_type_key":"BlenderComposableSceneType","composable_version_id":3101}}})";

// A build moves queued, building, testing, done, each stage pushed; done, the version is a ready
// Blender scene whose source serves, and its scene's current version.
TEST_F(VersionCommandsTest, ABuildMovesStageByStageToItsScenesFinishedVersion) {
  const std::string idToken = account.toStdString();
  // No balance event is expected during a build; the list of events below has none.
  Json subscriptions =
      Json::array({{{"eventType", "render-token-balance-update"},
                    {"oneOf", Json::array({{{"correlation_id", "cr_ada_lumen"}, {"authorization", idToken}}})}}});
  for (const char* kind :
       {"composable-full-update", "composable-version-delta-update", "composable-version-full-update"}) {
    // Filtering by owner and not by correlation id also takes in the pushes that the control calls
    // cause.
    subscriptions.push_back({{"eventType", kind}, {"oneOf", Json::array({{{"owner_id", 1001}}})}});
  }
  SseListener stream(*client, subscriptions);
  // Four subscriptions still open with two blocks, so the first pushed event is at index 2 here
  // too.
  ASSERT_TRUE(stream.waitForBlocks(2));
  const Reply created = client->rest(account, QStringLiteral("/composable-api/v2/composable-versions/create"),
                                     Json::parse(kBlenderFrom3101));
  ASSERT_EQ(created.status, 200) << created.body.toStdString();
  const qint64 id = created.json()["id"].get<qint64>();

  std::vector<Json> statuses;
  // Each call moves the build one stage and answers with the status reached. The queued status
  // from the creation is therefore not in the list.
  for (int i = 0; i < 3; ++i) {
    const Reply step = client->postJson(QStringLiteral("/_control/v1/composable-versions/advance"),
                                        Json{{"composable_version_id", id}});
    ASSERT_EQ(step.status, 200) << step.body.toStdString();
    statuses.push_back(step.json()["status"]);
  }
  const auto building = [](const char* stage) {
    return Json{{"status_type", "BuildingComposableVersionStatus"}, {"stage", stage}};
  };
  EXPECT_EQ(statuses,
            (std::vector<Json>{building("BuildingComposableBuildingStage"), building("TestingComposableBuildingStage"),
                               Json{{"status_type", "DefaultComposableVersionStatus"}}}));
  // A finished version has no build left to move, so a fourth step finds nothing.
  EXPECT_EQ(
      client->postJson(QStringLiteral("/_control/v1/composable-versions/advance"), Json{{"composable_version_id", id}})
          .status,
      404);

  const Json version = versionDetail(id);
  EXPECT_EQ(version["status"], statuses.back());
  const Json& ready = version["composable_type"]["scene_type"]["blend_scene_status"];
  EXPECT_EQ(ready["status_type"], "ReadyBlendSceneStatus");
  // The stored address is absolute, and the client takes only path and query. The query must stay,
  // as it signs the download.
  const QUrl source(QString::fromStdString(ready["blend_src_download_url"].get<std::string>()));
  const Reply file = client->get(source.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority));
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(QCryptographicHash::hash(file.body, QCryptographicHash::Md5).toBase64().toStdString(),
            ready["blend_src_checksum"]);
  const Json composable = client->rest(account, QStringLiteral("/composable-api/v2/composables/detail/301")).json();
  // Finishing moves the id from updating to current and leaves updating null.
  EXPECT_EQ(composable["current_composable_version_id"], id);
  EXPECT_TRUE(composable["updating_composable_version_id"].is_null());

  // Two opening blocks and four events: two partial updates for the building and testing stages,
  // then the full version and the full composable for the last step.
  ASSERT_TRUE(stream.waitForBlocks(6));
  std::vector<std::string> events;
  // Everything received so far is taken, so an extra event that has already arrived fails the
  // comparison too.
  for (std::size_t i = 2; i < stream.blocks().size(); ++i) events.push_back(stream.blocks()[i].event);
  EXPECT_EQ(events, (std::vector<std::string>{"composable-version-delta-update", "composable-version-delta-update",
                                              "composable-version-full-update", "composable-full-update"}));
  // Block 4 is the third event, the full update, and it must carry the same version that the
  // detail address answers.
  EXPECT_EQ(Json::parse(stream.blocks()[4].data)["data"]["composable_version"], version);
}

TEST_F(VersionCommandsTest, ACancelledBuildStopsWhereItIs) {
  // The retry queues a build for a seeded version, so there is one to move and to cancel.
  ASSERT_EQ(client->rest(account, QStringLiteral("/composable-api/v2/composable-versions/3131/retry")).status, 200);
  const Json advance{{"composable_version_id", 3131}};
  ASSERT_EQ(client->postJson(QStringLiteral("/_control/v1/composable-versions/advance"), advance).status, 200);
  ASSERT_EQ(client->rest(account, QStringLiteral("/composable-api/v2/composable-versions/3131/cancel")).status, 200);
  // The cancel removes the build, so a further step gets 404 just like a finished one, and the
  // status below stays cancelled.
  EXPECT_EQ(client->postJson(QStringLiteral("/_control/v1/composable-versions/advance"), advance).status, 404);
  EXPECT_EQ(versionDetail(3131)["status"], Json({{"status_type", "CancelledComposableVersionStatus"}}));
  // An id that is not a number is a bad request, kept apart from the 404 for a version without a
  // build.
  EXPECT_EQ(
      client->postJson(QStringLiteral("/_control/v1/composable-versions/advance"), Json{{"composable_version_id", "x"}})
          .status,
      400);
}

TEST(VersionBuilds, OnTheFakesOwnClockABuildFinishesUnaided) {
  FakeCloudOptions options;
  options.heartbeatIntervalMs = 0;
  // With this interval the stages follow one another unaided, and the test never calls advance.
  // The tests above count on the opposite: that a build stands still between their calls.
  options.buildStageIntervalMs = 0;
  FakeCloud cloud(options);
  ASSERT_TRUE(cloud.start());
  CloudClient client(cloud.baseUrl());
  const QByteArray account = QByteArray::fromStdString(client.signInAccount(cloud)["idToken"].get<std::string>());
  const Reply created = client.rest(account, QStringLiteral("/composable-api/v2/composable-versions/create"),
                                    Json::parse(kBlenderFrom3101));
  ASSERT_EQ(created.status, 200);
  const QString detail =
      QStringLiteral("/composable-api/v2/composable-versions/detail/%1").arg(created.json()["id"].get<qint64>());
  // The build may be at any stage when the first answer comes, so the version is asked for
  // repeatedly until it is done, and the stages in between are not checked.
  EXPECT_TRUE(waitUntil([&] {
    return client.rest(account, detail).json()["status"]["status_type"] == "DefaultComposableVersionStatus";
  }));
}

}  // namespace
}  // namespace vorlane::fake_cloud::testing
