/*
 * Checks the short composable summary built from GraphQL feed data, and the version summaries that
 * sit inside it or are read from JSON. Test items start from one JSON record, get a few keys
 * changed, pass through a generated gql record and end in ComposablePeek::fromGql, so both steps
 * are covered. The feed query and the fragment have their own record types and must give the same
 * summary. Unknown licences and statuses are tolerated, while a bad timestamp fails the whole
 * item.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/data_models/composables/composable_peek.h"
#include "app/utils/instant.h"
#include "gql/composables/composable_peek.h"
#include "gql/composables/get_composable_feed_peek.h"
#include "tests/app/data_models/record_checks.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::readFailure;

namespace {

// A feed item as the service answers it, without the optional keys.
Json peekItemJson() {
  // updated_at and nested_updated_at hold different times, so reading the wrong one shows. The
  // current version id is set without a version record, and the second tag lacks the __typename
  // and collection that the first one has.
  return Json::parse(R"({
    "__typename": "ComposablePeek", "id": 11, "uid": "c-11",
    "updated_at": "2024-05-01T12:00:00.123456Z", "nested_updated_at": "2024-06-01T00:00:00Z",
    "created_at": "2024-04-01T09:00:00+00:00", "name": "Chair",
    "current_composable_version_id": 70,
    "asset_tags": [{"__typename": "TagPeek", "uid": "t1", "key": "style", "weight": 2, "value": "retro", "featured_collection_uid": "fc"},
                   {"uid": "t2", "key": "mood", "weight": 1, "value": "calm"}],
    "reality_bridge": false, "take_count": 4, "completed_take_count": 3,
    "in_default_collection": true, "in_favourites_collection": false,
    "has_audio": true, "has_animations": false, "owner_uid": "u-1", "editing_enabled": true
  })");
}

// Goes through the fragment's generated record, the other way in besides the feed query's record.
ComposablePeek peekOf(const Json& item) { return ComposablePeek::fromGql(*gql::GComposablePeekData::fromJson(item)); }

Json versionPeekJson(std::int64_t id, const char* updatedAt) { return Json{{"id", id}, {"updated_at", updatedAt}}; }

}  // namespace

TEST(ComposablePeek, FromAFeedItemOfTheFeedQuery) {
  Json item = peekItemJson();
  // Only the current version gets a full record; the reprocessing one below gets its id alone, so
  // ids and records can be seen to be read separately.
  item["current_composable_version"] = versionPeekJson(70, "2024-05-01T12:00:00Z");
  item["reprocessing_composable_version_id"] = 72;
  item["thumbnail_download_url"] = "https://cdn.example/t.png?Signature=s";
  item["background_hex"] = "#3366CC";
  item["license_type"] = "CC0";
  // The feed answer wraps its items in a list under the query's field name, and an entry of that
  // list has a record type that fromGql must accept too.
  const auto data = gql::GGetComposableFeedPeekData::fromJson(Json{{"getComposablesPeekFeed", Json::array({item})}});
  const ComposablePeek p = ComposablePeek::fromGql(data->getComposablesPeekFeed()[0]);

  EXPECT_EQ(p.id, 11);
  EXPECT_EQ(p.uid, "c-11");
  // Server times are cut to milliseconds; "updated_at", not "nested_updated_at".
  EXPECT_EQ(p.updatedAt, Instant::fromCivil(2024, 5, 1, 12, 0, 0, 123000));
  // The offset +00:00 is read as the same instant a Z time would give.
  EXPECT_EQ(p.createdAt, Instant::fromCivil(2024, 4, 1, 9));
  EXPECT_EQ(p.currentComposableVersionId, 70);
  EXPECT_EQ(p.reprocessingComposableVersionId, 72);
  EXPECT_FALSE(p.updatingComposableVersionId);
  ASSERT_TRUE(p.currentComposableVersion);
  EXPECT_EQ(*p.currentComposableVersion, (ComposableVersionPeek{70, Instant::fromCivil(2024, 5, 1, 12)}));
  // An id without its version record stays an id.
  EXPECT_FALSE(p.reprocessingComposableVersion);
  EXPECT_EQ(p.licenseType, ComposableLicenseType::cc0());
  EXPECT_EQ(p.backgroundHex, "#3366CC");
  ASSERT_EQ(p.assetTags.size(), 2u);
  EXPECT_EQ(p.assetTags[0].toString(), "TagPeek.synced(uid: t1, value: retro, key: style, weight: 2)");
  EXPECT_EQ(p.assetTags[1].text(), "synced");
  // The same item read through the fragment's own record gives the same summary.
  EXPECT_EQ(peekOf(item), p);
  // Equal summaries must hash alike, whichever record they came from.
  EXPECT_EQ(peekOf(item).hash(), p.hash());
}

TEST(ComposablePeek, LicenceVersionsAndTagOrder) {
  struct LicenseCase {
    Json text;
    std::optional<ComposableLicenseType> type;
  };
  // Matching is by exact text, so cc0 in small letters is not CC0.
  const LicenseCase licenses[] = {
      {"CC0", ComposableLicenseType::cc0()},
      {"AfterMarketCCBY4", ComposableLicenseType::aftermarketCCBY4()},
      {"cc0", ComposableLicenseType::unknown()},
      {"Public domain", ComposableLicenseType::unknown()},
      // An empty licence text is unknown; no licence at all is none.
      {"", ComposableLicenseType::unknown()},
      {nullptr, std::nullopt},
  };
  for (const auto& c : licenses) {
    Json item = peekItemJson();
    item["license_type"] = c.text;
    EXPECT_EQ(peekOf(item).licenseType, c.type) << c.text.dump();
  }

  // No version records: no peeks, while the current id stays.
  const ComposablePeek bare = peekOf(peekItemJson());
  EXPECT_TRUE(bare.versionPeeks().empty());
  EXPECT_EQ(bare.currentComposableVersionId, 70);

  struct VersionCase {
    const char* current;
    const char* updating;
    const char* reprocessing;
    std::vector<std::int64_t> ids;
  };
  // Ids 1, 2 and 3 mark the current, updating and reprocessing slots, and a null time leaves its
  // slot out. The first row has no updating version and must give 1 then 3, with no empty entry
  // between them.
  const VersionCase versions[] = {
      {"2024-01-01T00:00:00Z", nullptr, "2024-01-03T00:00:00Z", {1, 3}},
      {nullptr, "2024-01-02T00:00:00Z", nullptr, {2}},
      {"2024-01-01T00:00:00Z", "2024-01-02T00:00:00Z", "2024-01-03T00:00:00Z", {1, 2, 3}},
  };
  for (const auto& c : versions) {
    Json item = peekItemJson();
    if (c.current) item["current_composable_version"] = versionPeekJson(1, c.current);
    if (c.updating) item["updating_composable_version"] = versionPeekJson(2, c.updating);
    if (c.reprocessing) item["reprocessing_composable_version"] = versionPeekJson(3, c.reprocessing);
    std::vector<std::int64_t> ids;
    for (const auto& v : peekOf(item).versionPeeks()) ids.push_back(v.id);
    EXPECT_EQ(ids, c.ids);
  }
  // Equal current and updating versions both stay.
  Json same = peekItemJson();
  same["current_composable_version"] = versionPeekJson(9, "2024-01-01T00:00:00Z");
  same["updating_composable_version"] = versionPeekJson(9, "2024-01-01T00:00:00Z");
  const auto twice = peekOf(same).versionPeeks();
  ASSERT_EQ(twice.size(), 2u);
  EXPECT_EQ(twice[0], twice[1]);

  // Tag order counts.
  Json swapped = peekItemJson();
  std::swap(swapped["asset_tags"][0], swapped["asset_tags"][1]);
  EXPECT_NE(peekOf(swapped), bare);
  // A feed item whose time is no timestamp cannot be summarised.
  Json badTime = peekItemJson();
  badTime["created_at"] = "soon";
  EXPECT_THROW(peekOf(badTime), FormatError);
  Json badVersionTime = peekItemJson();
  // A bad time in a nested version fails the whole item as well; 2024-13-01 names a thirteenth
  // month.
  badVersionTime["updating_composable_version"] = versionPeekJson(2, "2024-13-01");
  EXPECT_THROW(peekOf(badVersionTime), FormatError);
}

TEST(ComposablePeek, TextFormAndTheLiveOverlay) {
  Json item = peekItemJson();
  item["updating_composable_version"] = versionPeekJson(71, "2024-05-02T00:00:00Z");
  item["thumbnail_download_url"] = "https://cdn.example/t.png?Signature=s";
  const ComposablePeek p = peekOf(item);
  // Unset values print as null, times with milliseconds and a space in place of the T, and the
  // thumbnail address with an ellipsis in place of its signed query.
  EXPECT_EQ(
      p.toString(),
      "ComposablePeek(id: 11, uid: c-11, updatedAt: 2024-05-01 12:00:00.123Z, createdAt: 2024-04-01 09:00:00.000Z, "
      "name: Chair, assetTags: [TagPeek.synced(uid: t1, value: retro, key: style, weight: 2), TagPeek.synced(uid: t2, "
      "value: calm, key: mood, weight: 1)], currentComposableVersionId: 70, updatingComposableVersionId: null, "
      "reprocessingComposableVersionId: null, currentComposableVersion: null, updatingComposableVersion: "
      "ComposableVersionPeek(id: 71, updatedAt: 2024-05-02 00:00:00.000Z), reprocessingComposableVersion: null, "
      "takeCount: 4, completedTakeCount: 3, inDefaultCollection: true, inFavouritesCollection: false, realityBridge: "
      "false, thumbnailDownloadUrl: https://cdn.example/t.png?\u2026, backgroundHex: null, hasAudio: true, "
      "hasAnimations: "
      "false, licenseType: null, editingEnabled: true, ownerUid: u-1)");
  // A copy with the live composable's fields replaced keeps the rest.
  ComposablePeek live = p;
  // live is a separate copy, so p keeps its old name and count and the two must differ, while the
  // uid and the version record left alone are still equal.
  live.name = "Chair (renamed)";
  live.takeCount = 5;
  EXPECT_NE(live, p);
  EXPECT_EQ(live.uid, p.uid);
  EXPECT_EQ(live.updatingComposableVersion, p.updatingComposableVersion);
  EXPECT_EQ(ComposableVersionPeek(*p.updatingComposableVersion).toJson().dump(),
            R"({"id":71,"updated_at":"2024-05-02T00:00:00.000Z"})");
}

TEST(ComposableVersionPeekV2, ReadsWritesAndFailsWhole) {
  // Integers arrive as reals and one time has a single fraction digit: 70.0 reads as 70, 3.7 is
  // cut to 3, and .5 is written as .500.
  const Json served = Json::parse(R"({"id": 70.0, "uid": "cv-70", "updated_at": "2024-05-01T12:00:00.5Z",
      "created_at": "2024-05-01T11:00:00Z", "content_version": 3.7,
      "status": {"status_type": "BuildingComposableVersionStatus", "stage": "TestingComposableBuildingStage"}})");
  const auto v = ComposableVersionPeekV2::fromJson(served);
  EXPECT_EQ(v.id, 70);
  EXPECT_EQ(v.contentVersion, 3);
  EXPECT_EQ(v.status, ComposableVersionStatus::buildingStatus(BuildingStage::testing()));
  // The status is written with its stage ahead of status_type, although the served text has them
  // the other way round.
  EXPECT_EQ(
      v.toJson().dump(),
      R"({"id":70,"uid":"cv-70","updated_at":"2024-05-01T12:00:00.500Z","created_at":"2024-05-01T11:00:00.000Z",)"
      R"("content_version":3,"status":{"stage":"TestingComposableBuildingStage","status_type":"BuildingComposableVersionStatus"}})");
  EXPECT_EQ(v.toString(),
            "ComposableVersionPeekV2(id: 70, uid: cv-70, updatedAt: 2024-05-01 12:00:00.500Z, createdAt: 2024-05-01 "
            "11:00:00.000Z, contentVersion: 3, status: ComposableVersionStatus.buildingStatus(stage: "
            "BuildingStage.testing()))");
  expectRoundTrip(v);
  // A status the app does not know is no failure.
  Json later = served;
  later["status"] = Json{{"status_type", "ArchivedComposableVersionStatus"}};
  EXPECT_EQ(ComposableVersionPeekV2::fromJson(later).status, ComposableVersionStatus::unknown());
  expectRoundTrip(ComposableVersionPeekV2::fromJson(later));

  struct Failure {
    const char* key;
    Json value;
    const char* failure;
  };
  // A failure gives the record name, the path and the reason. A null is reported apart from a
  // missing key, and a nested failure extends the path, as in status.status_type.
  const Failure failures[] = {
      {"id", "70", "ComposableVersionPeekV2 id: expected integer, got string"},
      {"uid", nullptr, "ComposableVersionPeekV2 uid: required value is null"},
      {"content_version", Json::array(), "ComposableVersionPeekV2 content_version: expected integer, got array"},
      {"status", "DefaultComposableVersionStatus", "ComposableVersionPeekV2 status: expected object, got string"},
      {"status", Json{{"status_type", 1}}, "ComposableVersionPeekV2 status.status_type: expected string, got integer"},
  };
  for (const auto& f : failures) {
    // A fresh copy per row keeps one broken value from hiding the next.
    Json json = served;
    json[f.key] = f.value;
    EXPECT_EQ(readFailure<ComposableVersionPeekV2>(json), f.failure) << f.key;
  }
  // All six fields are required; there is no default for any of them.
  for (const char* key : {"id", "uid", "updated_at", "created_at", "content_version", "status"}) {
    Json json = served;
    json.erase(key);
    EXPECT_EQ(readFailure<ComposableVersionPeekV2>(json),
              std::string("ComposableVersionPeekV2 ") + key + ": missing required value");
  }
  Json badDate = served;
  // A date without a time is refused. rfind with position 0 tests whether the message starts with
  // the prefix, which leaves the reason open.
  badDate["updated_at"] = "2024-05-01";
  EXPECT_EQ(readFailure<ComposableVersionPeekV2>(badDate).rfind("ComposableVersionPeekV2 updated_at: ", 0), 0u);
}
