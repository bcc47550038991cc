// A render created through the render service over real HTTP becomes a job: the jobs in flight
// name it, the wallet pays for it, it moves through its stages (by the control call, or on the
// fake's own clock) and ends in its scene's renders with files the storage host serves.

#include <QUrl>

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/tools/fake_cloud/cloud_client.h"
#include "tools/fake_cloud/render_seed.h"

namespace vorlane::fake_cloud::testing {

namespace render_jobs_test {
namespace {

// Renders are created through the REST calls of a fake cloud and followed until they finish, with
// the jobs feed, wallet, scene feed, exports and event stream checked along the way. Each test
// builds its own Cloud, which starts a seeded fake, signs an account in and wraps the requests the
// tests share. A render moves on either by the advance control call or, when the stage interval is
// 0, without any call. Finishing takes four stages, and the render's job leaves the jobs in flight
// at the last one.
const char* const kFeedQuery =
    "query GetRenderFeedPeek($skip: Int, $limit: Int, $feed_filter_in: RenderFeedFilterInput!) { "
    "getRenderPeekFeed(skip: $skip, limit: $limit, feed_filter_in: $feed_filter_in) { __typename id uid "
    "status { __typename } } }";

// Holds a fake, a client and a signed-in account for one test. Tests that leave stageIntervalMs at
// -1 move renders themselves with the control call, which lets them observe each stage; those that
// pass 0 wait for the fake to do it.
struct Cloud {
  explicit Cloud(int stageIntervalMs = -1) {
    FakeCloudOptions options;
    options.heartbeatIntervalMs = 0;
    // The tests refer to takes such as 7010 and renders such as 9101 without creating them.
    options.seedRenders = true;
    options.renderStageIntervalMs = stageIntervalMs;
    cloud = std::make_unique<FakeCloud>(options);
    QString error;
    // An ASSERT cannot be used in a constructor, so a failed start is recorded here and the
    // constructor carries on.
    EXPECT_TRUE(cloud->start(&error)) << error.toStdString();
    client = std::make_unique<CloudClient>(cloud->baseUrl());
    account = QByteArray::fromStdString(client->signInAccount(*cloud)["idToken"].get<std::string>());
  }

  Json create(bool video, qint64 takeId) {
    Json body = {{"take_id", takeId},
                 {"composable_version_id", 3112},
                 {"frame_start", 0},
                 {"render_resolution", "RenderResolution720"},
                 {"render_frame_file_format", "PngRenderBatchFrameFormatType"}};
    // The last frame is inclusive: 0 to 29 makes the 30 frames that the video is charged for.
    if (video) body["frame_end"] = 29;
    const Reply reply = client->rest(account,
                                     video ? QStringLiteral("/render-api/v2/renders/create-video")
                                           : QStringLiteral("/render-api/v2/renders/create-still"),
                                     body);
    // A refusal is recorded but its body is still returned, so callers that read the id from it
    // will throw.
    EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    return reply.json();
  }

  std::string status(qint64 id) const { return cloud->seededRender(id)["status"].value("status_type", std::string()); }

  // As the jobs panel reads them: the jobs feed of the jobs in flight.
  bool inFlight(const std::string& uid) {
    const char* const query =
        "query GetJobsFeed($skip: Int, $limit: Int, $feed_filter_in: JobsFeedFilterInput!) { getJobsFeed(skip: $skip, "
        "limit: $limit, feed_filter_in: $feed_filter_in) { __typename uid job_type { __typename ... on RenderJobType { "
        "render_uid render_peek { __typename id status { __typename } } } } } }";
    // Only completed jobs are left out, so a failed or cancelled render would still count as in
    // flight here. The search covers the first 64 jobs.
    const Json jobs = client
                          ->graphql(account, query, "GetJobsFeed",
                                    Json{{"skip", 0},
                                         {"limit", 64},
                                         {"feed_filter_in",
                                          {{"include_processing", true},
                                           {"include_completed", false},
                                           {"include_failed", true},
                                           {"include_cancelled", true}}}})
                          .json()["data"]["getJobsFeed"];
    for (const Json& job : jobs) {
      if (job.value("__typename", std::string()) != "Job") ADD_FAILURE() << "not a job: " << job.dump();
      // A job that is not a render job has no render_uid and yields an empty string, which matches
      // no created render.
      if (job["job_type"].value("render_uid", std::string()) == uid) return true;
    }
    return false;
  }

  qint64 balance() {
    // The result is -1 if the balance number is missing, but a missing render_token_balance object
    // throws. The qint64 default also fixes the type that value returns.
    return client->rest(account, QStringLiteral("/creator-api/v2/creators/me-detail"))
        .json()["render_token_balance"]
        .value("balance", qint64(-1));
  }

  // Fixed to the scene in which the renders of takes 7010 and 7011 are expected, with no status
  // filter, so a render may be listed at any stage.
  Json sceneRenders() {
    return client
        ->graphql(account, kFeedQuery, "GetRenderFeedPeek",
                  Json{{"skip", 0}, {"limit", 50}, {"feed_filter_in", {{"composable_uid", "c_harbour_light"}}}})
        .json()["data"]["getRenderPeekFeed"];
  }

  // Declared before client so that it is destroyed after it: the client goes away while the fake
  // still exists.
  std::unique_ptr<FakeCloud> cloud;
  std::unique_ptr<CloudClient> client;
  QByteArray account;
};

}  // namespace

TEST(RenderJobs, ACreatedRenderIsAPaidJobThatMovesStageByStageToAFinishedRender) {
  struct Case {
    bool video;
    qint64 take;
    qint64 cost;
    std::vector<std::string> artifacts;  // the files a finished render of its kind has
  };
  const Case cases[] = {
      {false, 7010, 1, {"ThumbnailRenderArtifactType", "BeautyPassRenderArtifactType"}},
      // 30 frames: the estimate of 2 credits is raised to one a frame.
      {true, 7011, 30, {"ThumbnailRenderArtifactType", "VideoRenderArtifactType", "HlsHqRenderArtifactType"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.video ? "video" : "still");
    // A new fake for each case, so the still's charge and stages cannot affect the video's.
    Cloud r;
    // Read before create, because the charge is taken on creation.
    const qint64 before = r.balance();
    const Json created = r.create(k.video, k.take);
    const qint64 id = created["id"].get<qint64>();
    const std::string uid = created["uid"].get<std::string>();
    EXPECT_EQ(created["render_type"].value("render_type_key", std::string()),
              k.video ? "VideoRenderType" : "StillRenderType");
    EXPECT_TRUE(r.inFlight(uid));
    // The full cost is gone before the first stage: 1 for the still, 30 for the video.
    EXPECT_EQ(r.balance(), before - k.cost);
    EXPECT_EQ(created["flow_consumed"], k.cost);

    std::vector<std::string> stages;
    // Each call moves the render exactly one stage, and reading the status after each one records
    // the path. The fourth call finishes it, so the fifth, below, finds nothing in flight and gets
    // 404.
    for (int i = 0; i < 4; ++i) {
      const Reply step = r.client->postJson(QStringLiteral("/_control/v1/renders/advance"), Json{{"render_id", id}});
      ASSERT_EQ(step.status, 200) << step.body.toStdString();
      stages.push_back(r.status(id));
    }
    EXPECT_EQ(stages, (std::vector<std::string>{"PreparingRenderStatus", "RenderingRenderStatus",
                                                "PackagingRenderStatus", "DefaultRenderStatus"}));
    EXPECT_EQ(r.client->postJson(QStringLiteral("/_control/v1/renders/advance"), Json{{"render_id", id}}).status, 404);
    EXPECT_FALSE(r.inFlight(uid));

    const Json render = r.cloud->seededRender(id);
    std::vector<std::string> kinds;
    for (const Json& a : render["artifacts"]) {
      kinds.push_back(a["artifact_type"].value("type_key", std::string()));
      const std::string url = a["download_url"].get<std::string>();
      // The address has to contain the render's own id, so files borrowed from another render
      // would fail.
      EXPECT_NE(url.find("/renders/" + std::to_string(id) + "/"), std::string::npos) << url;
      if (url.find(".m3u8") != std::string::npos) continue;  // read with cookies by the player
      const Reply file =
          r.client->get(QUrl(QString::fromStdString(url)).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority));
      EXPECT_EQ(file.status, 200) << url;
      EXPECT_FALSE(file.body.isEmpty()) << url;
    }
    // Checks that the listed kinds are present; further kinds are allowed.
    for (const std::string& kind : k.artifacts)
      EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << kind;
    bool listed = false;
    for (const Json& item : r.sceneRenders()) listed = listed || item["id"] == Json(id);
    EXPECT_TRUE(listed);
  }
}

TEST(RenderJobs, OnTheFakesOwnClockARenderFinishesUnaided) {
  Cloud r(0);
  const qint64 id = r.create(false, 7012)["id"].get<qint64>();
  // Polls the fake's record, with no advance call in this test.
  EXPECT_TRUE(waitUntil([&] { return r.status(id) == "DefaultRenderStatus"; }));
  EXPECT_FALSE(r.cloud->seededRender(id)["artifacts"].empty());
}

// The export of every render with files, seeded or made here, lists them at addresses that serve
// them; the renders of the jobs seed keep their own export files.
TEST(RenderJobs, EveryRenderWithFilesExportsThem) {
  Cloud r;
  const qint64 created = r.create(false, 7010)["id"].get<qint64>();
  // Four advances take the new render to its finished status, so that it has files to export like
  // the seeded ones.
  for (int i = 0; i < 4; ++i)
    r.client->postJson(QStringLiteral("/_control/v1/renders/advance"), Json{{"render_id", created}});
  const char* const query =
      "query BatchExportTake($batch_export_in: TakeBatchExportInput!) { batchExportTake(batch_export_in: "
      "$batch_export_in) "
      "{ __typename artifacts { __typename artifact_type { __typename } download_url checksum } } }";
  for (const qint64 id :
       {qint64(9101), qint64(9102), qint64(9105), qint64(9106), qint64(9110), qint64(9111), created}) {
    SCOPED_TRACE(id);
    const Json render = r.cloud->seededRender(id);
    ASSERT_FALSE(render["artifacts"].empty());
    // RenderUidType makes the export read the uids as those of renders, and each request names one
    // render.
    const Json exported =
        r.client
            ->graphql(r.account, query, "BatchExportTake",
                      Json{{"batch_export_in", {{"uids", {render["uid"]}}, {"uid_type", "RenderUidType"}}}})
            .json()["data"]["batchExportTake"]["artifacts"];
    ASSERT_TRUE(exported.is_array());
    // This render's export is separate from its own artifacts, so it only has to be non-empty and
    // skips the pairwise comparison.
    if (render["uid"] == "rnd_9101") {
      EXPECT_FALSE(exported.empty());
      continue;
    }
    // Entries are compared by position below, so the counts must agree first and the export must
    // keep the order of the render's artifacts.
    ASSERT_EQ(exported.size(), render["artifacts"].size());
    for (std::size_t i = 0; i < exported.size(); ++i) {
      EXPECT_EQ(exported[i]["artifact_type"]["__typename"], render["artifacts"][i]["artifact_type"]["type_key"]);
      EXPECT_EQ(exported[i]["checksum"], render["artifacts"][i]["checksum"]);
      const QUrl url(QString::fromStdString(exported[i]["download_url"].get<std::string>()));
      const Reply file = r.client->get(url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority));
      EXPECT_EQ(file.status, 200) << url.toString().toStdString();
      // Computed again from the downloaded bytes, which ties the checksum to the file served and
      // not just to the render's record.
      EXPECT_EQ(renderSeedChecksum(file.body), exported[i]["checksum"].get<std::string>());
    }
  }
}

// The service counts a take's renders: a new one changes the take, and the change goes out.
TEST(RenderJobs, ANewRenderCountsOnItsTakeAndTheTakeSaysSo) {
  Cloud r;
  const std::string idToken = r.account.toStdString();
  // Listening starts before the render is made, because the update goes out on creation. The
  // balance subscription carries the account's token, while the take subscription selects by owner
  // id.
  SseListener stream(
      *r.client,
      Json::array({{{"eventType", "render-token-balance-update"},
                    {"oneOf", Json::array({{{"correlation_id", "cr_ada_lumen"}, {"authorization", idToken}}})}},
                   {{"eventType", "take-delta-update"}, {"oneOf", Json::array({{{"owner_id", 1001}}})}}}));
  // Waits until the stream has delivered two blocks, so it is known to be working before the
  // render is created.
  ASSERT_TRUE(stream.waitForBlocks(2));
  const qint64 before = r.cloud->seededTake(7011)["render_count"].get<qint64>();
  r.create(true, 7011);
  const auto takeUpdate = [&]() -> const SseBlock* {
    // Passes over other events, such as the balance update also subscribed to, and gives nullptr
    // until a take update is there.
    for (const SseBlock& block : stream.blocks()) {
      if (block.event == "take-delta-update") return &block;
    }
    return nullptr;
  };
  // An ASSERT, because the next line dereferences the pointer.
  ASSERT_TRUE(waitUntil([&] { return takeUpdate() != nullptr; }));
  const Json data = Json::parse(takeUpdate()->data)["data"];
  EXPECT_EQ(data["take_id"], 7011);
  // The diff carries the new total, not the increase: a take with 2 renders would report 3.
  EXPECT_EQ(data["result_diff"]["render_count"], before + 1);
  EXPECT_EQ(r.client->rest(r.account, QStringLiteral("/render-api/v2/takes/detail/7011")).json()["render_count"],
            before + 1);
}

// A take job whose take is processed ends on the fake's clock, as the service ends it: the jobs
// in flight no longer name it.
TEST(RenderJobs, ATakeJobWhoseTakeIsProcessedLeavesTheJobsInFlight) {
  Cloud r(0);
  const auto takeJobs = [&] {
    const Json jobs =
        r.client
            ->graphql(r.account,
                      "query GetJobsFeed($feed_filter_in: JobsFeedFilterInput!) { getJobsFeed(skip: 0, limit: 64, "
                      "feed_filter_in: $feed_filter_in) { __typename uid } }",
                      "GetJobsFeed", Json{{"feed_filter_in", {{"include_processing", true}}}})
            .json()["data"]["getJobsFeed"];
    std::vector<std::string> uids;
    for (const Json& job : jobs) uids.push_back(job["uid"].get<std::string>());
    return uids;
  };
  // The take must already be processed, since that is the condition under which its job is due to
  // end.
  ASSERT_EQ(r.cloud->seededTake(7002)["status"]["status_type"], "DefaultTakeStatus");
  // Fetches the feed afresh on each try and succeeds once the job's uid is no longer in it.
  EXPECT_TRUE(waitUntil([&] {
    const std::vector<std::string> uids = takeJobs();
    return std::find(uids.begin(), uids.end(), "job_tk_courtyard_2") == uids.end();
  }));
  // An empty feed would also satisfy the wait above; this shows that only some of the jobs have
  // gone.
  EXPECT_FALSE(takeJobs().empty()) << "the render jobs stay";
}

TEST(RenderJobs, AdvancingWhatIsNotInFlightIsRefused) {
  Cloud r;
  // Render 9110 exists and already has files, yet it gets the same 404 as the unknown id 123456
  // below. An id that is not a number is a malformed request and gets 400.
  EXPECT_EQ(r.client->postJson(QStringLiteral("/_control/v1/renders/advance"), Json{{"render_id", 9110}}).status, 404);
  EXPECT_EQ(r.client->postJson(QStringLiteral("/_control/v1/renders/advance"), Json{{"render_id", "x"}}).status, 400);
  EXPECT_EQ(r.client->postJson(QStringLiteral("/_control/v1/renders/advance"), Json{{"render_id", 123456}}).status,
            404);
}

}  // namespace render_jobs_test

}  // namespace vorlane::fake_cloud::testing
