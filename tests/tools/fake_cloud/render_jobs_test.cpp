// A render created through the render service over real HTTP becomes a job: the jobs in flight
// name it, the wallet pays for it, it moves through its stages (by the control call, or on the
// fake's own clock) and ends in its scene's renders with files the storage host serves.

#include <QUrl>

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/tools/fake_cloud/cloud_client.h"

namespace vorlane::fake_cloud::testing {

namespace render_jobs_test {
namespace {

const char* const kFeedQuery =
    "query GetRenderFeedPeek($skip: Int, $limit: Int, $feed_filter_in: RenderFeedFilterInput!) { "
    "getRenderPeekFeed(skip: $skip, limit: $limit, feed_filter_in: $feed_filter_in) { __typename id uid "
    "status { __typename } } }";

struct Cloud {
  explicit Cloud(int stageIntervalMs = -1) {
    FakeCloudOptions options;
    options.heartbeatIntervalMs = 0;
    options.seedRenders = true;
    options.renderStageIntervalMs = stageIntervalMs;
    cloud = std::make_unique<FakeCloud>(options);
    QString error;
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
    if (video) body["frame_end"] = 29;
    const Reply reply =
        client->rest(account, video ? QStringLiteral("/render-api/v2/renders/create-video") : QStringLiteral("/render-api/v2/renders/create-still"), body);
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
    const Json jobs = client
                          ->graphql(account, query, "GetJobsFeed",
                                    Json{{"skip", 0},
                                         {"limit", 64},
                                         {"feed_filter_in",
                                          {{"include_processing", true}, {"include_completed", false}, {"include_failed", true}, {"include_cancelled", true}}}})
                          .json()["data"]["getJobsFeed"];
    for (const Json& job : jobs) {
      if (job.value("__typename", std::string()) != "Job") ADD_FAILURE() << "not a job: " << job.dump();
      if (job["job_type"].value("render_uid", std::string()) == uid) return true;
    }
    return false;
  }

  qint64 balance() {
    return client->rest(account, QStringLiteral("/creator-api/v2/creators/me-detail")).json()["render_token_balance"].value("balance", qint64(-1));
  }

  Json sceneRenders() {
    return client
        ->graphql(account, kFeedQuery, "GetRenderFeedPeek",
                  Json{{"skip", 0}, {"limit", 50}, {"feed_filter_in", {{"composable_uid", "c_harbour_light"}}}})
        .json()["data"]["getRenderPeekFeed"];
  }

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
      {true, 7011, 3, {"ThumbnailRenderArtifactType", "VideoRenderArtifactType", "HlsHqRenderArtifactType"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.video ? "video" : "still");
    Cloud r;
    const qint64 before = r.balance();
    const Json created = r.create(k.video, k.take);
    const qint64 id = created["id"].get<qint64>();
    const std::string uid = created["uid"].get<std::string>();
    EXPECT_EQ(created["render_type"].value("render_type_key", std::string()), k.video ? "VideoRenderType" : "StillRenderType");
    EXPECT_TRUE(r.inFlight(uid));
    EXPECT_EQ(r.balance(), before - k.cost);

    std::vector<std::string> stages;
    for (int i = 0; i < 4; ++i) {
      const Reply step = r.client->postJson(QStringLiteral("/_control/v1/renders/advance"), Json{{"render_id", id}});
      ASSERT_EQ(step.status, 200) << step.body.toStdString();
      stages.push_back(r.status(id));
    }
    EXPECT_EQ(stages, (std::vector<std::string>{"PreparingRenderStatus", "RenderingRenderStatus", "PackagingRenderStatus",
                                                "DefaultRenderStatus"}));
    EXPECT_EQ(r.client->postJson(QStringLiteral("/_control/v1/renders/advance"), Json{{"render_id", id}}).status, 404);
    EXPECT_FALSE(r.inFlight(uid));

    const Json render = r.cloud->seededRender(id);
    std::vector<std::string> kinds;
    for (const Json& a : render["artifacts"]) {
      kinds.push_back(a["artifact_type"].value("type_key", std::string()));
      const std::string url = a["download_url"].get<std::string>();
      EXPECT_NE(url.find("/renders/" + std::to_string(id) + "/"), std::string::npos) << url;
      if (url.find(".m3u8") != std::string::npos) continue;  // read with cookies by the player
      const Reply file = r.client->get(QUrl(QString::fromStdString(url)).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority));
      EXPECT_EQ(file.status, 200) << url;
      EXPECT_FALSE(file.body.isEmpty()) << url;
    }
    for (const std::string& kind : k.artifacts) EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << kind;
    bool listed = false;
    for (const Json& item : r.sceneRenders()) listed = listed || item["id"] == Json(id);
    EXPECT_TRUE(listed);
  }
}

TEST(RenderJobs, OnTheFakesOwnClockARenderFinishesUnaided) {
  Cloud r(0);
  const qint64 id = r.create(false, 7012)["id"].get<qint64>();
  EXPECT_TRUE(waitUntil([&] { return r.status(id) == "DefaultRenderStatus"; }));
  EXPECT_FALSE(r.cloud->seededRender(id)["artifacts"].empty());
}

TEST(RenderJobs, AdvancingWhatIsNotInFlightIsRefused) {
  Cloud r;
  EXPECT_EQ(r.client->postJson(QStringLiteral("/_control/v1/renders/advance"), Json{{"render_id", 9110}}).status, 404);
  EXPECT_EQ(r.client->postJson(QStringLiteral("/_control/v1/renders/advance"), Json{{"render_id", "x"}}).status, 400);
  EXPECT_EQ(r.client->postJson(QStringLiteral("/_control/v1/renders/advance"), Json{{"render_id", 123456}}).status, 404);
}

}  // namespace render_jobs_test

}  // namespace vorlane::fake_cloud::testing
