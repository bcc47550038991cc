// GetRenderFeedPeek over real HTTP: every filter of the feed input, paging and ordering, and the
// renders of the seeded account only.

#include <gtest/gtest.h>

#include "tests/tools/fake_cloud/cloud_client.h"

namespace vorlane::fake_cloud::testing {

namespace render_feed_test {
namespace {

// Five renders are loaded into the fake by a control call, and the peek feed is then queried with
// different filters, pages and users. The records differ in take, status, render type and minute,
// so the uids that come back show which filters took effect. The test's uids lambda turns an
// answer into a list of uids in feed order, and with adds conditions to a base filter for one
// scene. The renders must be loaded before the first query, and later queries reuse them.
const char* const kFeedQuery =
    "query GetRenderFeedPeek($skip: Int, $limit: Int, $feed_filter_in: RenderFeedFilterInput!) { "
    "getRenderPeekFeed(skip: $skip, limit: $limit, feed_filter_in: $feed_filter_in) { __typename id uid "
    "render_type_key status { __typename ... on DefaultRenderStatus { message } } } }";

Json feedRender(qint64 id, qint64 takeId, const char* status, const char* type, int minute) {
  char time[32];
  // The minute is padded to two digits so that the times sort as text: minute 5 gives
  // 2025-11-07T10:05:00.000Z, 24 characters in a buffer of 32.
  std::snprintf(time, sizeof time, "2025-11-07T10:%02d:00.000Z", minute);
  return Json{{"id", id},
              {"uid", "rf_" + std::to_string(id)},
              {"take_id", takeId},
              {"composable_version_id", 3101},
              {"status", {{"status_type", status}, {"message", nullptr}}},
              {"render_type", {{"render_type_key", type}}},
              {"created_at", time},
              {"updated_at", time},
              {"artifacts", Json::array()},
              {"aspect_ratio_as_fraction", 1.0}};
}

}  // namespace

TEST_F(FakeCloudTest, TheRenderFeedHonoursEveryFilterAndPage) {
  // Ids rise with the minutes, so newest first means highest id first. Take 7001 has 9301 and
  // 9305, and take 7002 has 9302 and 9303. Render 9304, on take 7004, has the default status yet
  // belongs in none of the lists expected below. An answer without "ok" counts as a failure.
  ASSERT_TRUE(cloud
                  ->control("render-api/records",
                            Json{{"renders",
                                  Json::array({feedRender(9301, 7001, "DefaultRenderStatus", "StillRenderType", 1),
                                               feedRender(9302, 7002, "DefaultRenderStatus", "VideoRenderType", 2),
                                               feedRender(9303, 7002, "FailedRenderStatus", "VideoRenderType", 3),
                                               feedRender(9304, 7004, "DefaultRenderStatus", "StillRenderType", 4),
                                               feedRender(9305, 7001, "DefaultRenderStatus", "TestRenderType", 5)})}})
                  .value("ok", false));
  const QByteArray account = QByteArray::fromStdString(client->signInAccount(*cloud)["idToken"].get<std::string>());
  const auto uids = [&](const QByteArray& token, const Json& filter, int skip = 0, int limit = 64) {
    const Json vars = {{"skip", skip}, {"limit", limit}, {"feed_filter_in", filter}};
    const Json answer = client->graphql(token, kFeedQuery, "GetRenderFeedPeek", vars).json();
    std::vector<std::string> out;
    if (!answer.contains("data") || answer.at("data").is_null()) {
      // A refusal becomes a single entry holding the answer, so it cannot pass for an empty feed,
      // and a failed comparison prints the reason.
      out.push_back("<error " + answer.dump() + ">");
      return out;
    }
    for (const Json& item : answer.at("data").at("getRenderPeekFeed")) out.push_back(item.at("uid").get<std::string>());
    return out;
  };
  const Json scene = {{"composable_uid", "c_courtyard_dusk"}};
  const auto with = [&](Json extra) {
    // Works on a copy, so conditions from one query do not leak into the next.
    Json f = scene;
    f.update(extra);
    return f;
  };
  using List = std::vector<std::string>;
  // Newest first; the job renders of the seed are in other statuses.
  EXPECT_EQ(uids(account, with({{"status_types", {"DefaultRenderStatus"}}})), (List{"rf_9305", "rf_9302", "rf_9301"}));
  // Different filters must all hold, while the values within one list are alternatives: 9305 drops
  // out as a TestRenderType.
  EXPECT_EQ(uids(account, with({{"status_types", {"DefaultRenderStatus"}},
                                {"render_types", {"StillRenderType", "VideoRenderType"}}})),
            (List{"rf_9302", "rf_9301"}));
  // The filter names the take by uid, although the records carry only the take id 7002.
  EXPECT_EQ(uids(account, with({{"status_types", {"FailedRenderStatus"}}, {"take_uids", {"tk_courtyard_2"}}})),
            (List{"rf_9303"}));
  EXPECT_EQ(uids(account, with({{"status_types", {"DefaultRenderStatus"}}, {"take_uids", {"tk_courtyard_1"}}})),
            (List{"rf_9305", "rf_9301"}));
  // The singular take_uid is a key of its own. Render 9303 is on the same take but is excluded by
  // its status.
  EXPECT_EQ(uids(account, with({{"status_types", {"DefaultRenderStatus"}}, {"take_uid", "tk_courtyard_2"}})),
            (List{"rf_9302"}));
  // An empty list of takes matches nothing; it does not mean that the filter is off.
  EXPECT_EQ(uids(account, with({{"status_types", {"DefaultRenderStatus"}}, {"take_uids", Json::array()}})), List{});
  EXPECT_EQ(uids(account, {{"composable_uid", "c_stone_hall"}, {"status_types", {"DefaultRenderStatus"}}}), List{});
  // The courtyard is in workspace 501.
  EXPECT_EQ(uids(account, with({{"status_types", {"DefaultRenderStatus"}}, {"workspace_id", 501}})),
            (List{"rf_9305", "rf_9302", "rf_9301"}));
  // A workspace that does not hold the scene gives an empty feed, not an error.
  EXPECT_EQ(uids(account, with({{"status_types", {"DefaultRenderStatus"}}, {"workspace_id", 777}})), List{});
  // Ascending order is 9301, 9302, 9305; skipping one and taking one leaves 9302.
  EXPECT_EQ(uids(account, with({{"status_types", {"DefaultRenderStatus"}}, {"ordering", "ascending"}}), 1, 1),
            (List{"rf_9302"}));
  // Newest first is 9305, 9302, 9301; skipping two leaves one, and a limit reaching past the end
  // returns just that.
  EXPECT_EQ(uids(account, with({{"status_types", {"DefaultRenderStatus"}}}), 2, 2), (List{"rf_9301"}));
  // An unknown status is refused as the service refuses it.
  EXPECT_EQ(uids(account, with({{"status_types", {"NoSuchStatus"}}})).size(), 1u);
  // Nobody else has these renders.
  const QByteArray bo =
      QByteArray::fromStdString(client->signInAccount(*cloud, QStringLiteral("bo"))["idToken"].get<std::string>());
  // The query is accepted and comes back empty; a refusal would show up as one entry.
  EXPECT_EQ(uids(bo, with({{"status_types", {"DefaultRenderStatus"}}})), List{});
}

}  // namespace render_feed_test

}  // namespace vorlane::fake_cloud::testing
