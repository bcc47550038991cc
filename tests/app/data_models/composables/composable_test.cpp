/*
 * Checks the full composable record with its status and licence, from JSON into typed values and
 * back. Statuses and licences choose a variant by discriminator text, and unrecognised text
 * becomes the unknown variant, which keeps the text for writing but leaves it out of equality and
 * hash. The tests of the whole record start from one served scene, change a key or two, and look
 * at the written text, the failure message, the hash or the printed form. Their expected strings
 * depend on that scene, so a change to it touches several tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/data_models/composables/composable.h"
#include "tests/app/data_models/record_checks.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::readFailure;
using testing_records::rewrite;

namespace {

// A published scene as the detail call serves it: only set keys, a few in their own order.
Json servedComposableJson() {
  // Several values need work when read: take_count 3.9 is cut to 3, updated_at has an explicit
  // offset, the first tag has no runtimeType and reads as synced, and two version ids are absent.
  // nested_updated_at is not a field of the record and is gone when it is written. Tests that
  // compare the full text or the key list depend on these values.
  return Json::parse(R"({
    "id": 42, "uid": "c-uid", "name": "Lamp", "description": "A lamp",
    "status": {"status_type": "PublishedComposableStatus",
               "license": {"license_type": "CCBY4", "original_creator_name": "Ada", "original_asset_url": "https://example.org/a"}},
    "created_at": "2024-05-01T12:00:00Z", "updated_at": "2024-05-02T08:30:00.250+00:00",
    "owner": {"id": 7, "uid": "u-7", "name": "Ada", "username": "ada"},
    "current_composable_version_id": 100, "previous_composable_version_id": 99, "workspace_id": 5,
    "extras": {"reality_bridge": true},
    "tags": [{"uid": "t1", "key": "style", "value": "retro", "weight": 3},
             {"runtimeType": "freshTag", "id": "f1", "key": "mood"}],
    "in_default_collection": true, "in_favourites_collection": false,
    "collections": [{"uid": "col1", "created_at": "2024-01-01T00:00:00Z", "updated_at": "2024-01-02T00:00:00Z",
                     "collection_type": {"__typename": "favourite"}, "collection_status": {"__typename": "PrivateCollectionStatus"}}],
    "take_count": 3.9, "completed_take_count": 2, "asset_render_count": 0, "editing_enabled": true,
    "nested_updated_at": "2024-05-03T00:00:00Z"
  })");
}

}  // namespace

TEST(ComposableStatus, DiscriminatorsChooseTheirVariant) {
  struct Case {
    const char* json;
    ComposableStatus status;
    const char* written;
  };
  // The match is exact and case-sensitive. Fields that do not belong to the chosen variant are
  // ignored, so Private drops the licence and unknown keeps no more than its status_type; absent
  // and null are both written as unknown. private_ has its underscore because private is a C++
  // keyword.
  const Case cases[] = {
      {R"({"status_type":"PublishedComposableStatus","license":{"license_type":"CC0"}})",
       ComposableStatus::published(ComposableLicense::cc0()),
       R"({"license":{"license_type":"CC0"},"status_type":"PublishedComposableStatus"})"},
      {R"({"status_type":"PrivateComposableStatus","license":{"license_type":"CC0"}})", ComposableStatus::private_(),
       R"({"status_type":"PrivateComposableStatus"})"},
      {R"({"status_type":"DeletedComposableStatus"})", ComposableStatus::deleted(),
       R"({"status_type":"DeletedComposableStatus"})"},
      {R"({"status_type":"DraftComposableStatus"})", ComposableStatus::draft(),
       R"({"status_type":"DraftComposableStatus"})"},
      {R"({"status_type":"PendingDeleteComposableStatus"})", ComposableStatus::pendingDelete(),
       R"({"status_type":"PendingDeleteComposableStatus"})"},
      // Other letter case and unknown kinds: unknown, keeping the text and nothing else.
      {R"({"status_type":"publishedComposableStatus","license":{"license_type":"CC0"}})", ComposableStatus::unknown(),
       R"({"status_type":"publishedComposableStatus"})"},
      {R"({"status_type":"ArchivedComposableStatus"})", ComposableStatus::unknown(),
       R"({"status_type":"ArchivedComposableStatus"})"},
      {R"({})", ComposableStatus::unknown(), R"({"status_type":"unknown"})"},
      {R"({"status_type":null})", ComposableStatus::unknown(), R"({"status_type":"unknown"})"},
  };
  for (const auto& c : cases) {
    const auto s = ComposableStatus::fromJson(Json::parse(c.json));
    EXPECT_EQ(s, c.status) << c.json;
    // Equality overlooks the text kept by unknown, so the written JSON has to be compared as well
    // to see that the text survived.
    EXPECT_EQ(s.toJson().dump(), c.written) << c.json;
    expectRoundTrip(s);
  }

  struct Failure {
    const char* json;
    const char* failure;
  };
  // Apart from the numeric status_type, which fails before a variant is chosen, these rows select
  // Published and give it no licence or a bad one. The path names the innermost field, such as
  // license.original_asset_url when CCBY4 comes with a creator alone.
  const Failure failures[] = {
      {R"({"status_type":"PublishedComposableStatus"})", "ComposableStatus license: missing required value"},
      {R"({"status_type":"PublishedComposableStatus","license":"CC0"})",
       "ComposableStatus license: expected object, got string"},
      {R"({"status_type":"PublishedComposableStatus","license":{"license_type":"CCBY4","original_creator_name":"Ada"}})",
       "ComposableStatus license.original_asset_url: missing required value"},
      {R"({"status_type":"PublishedComposableStatus","license":{"license_type":"AfterMarketCCBY4","original_creator_name":1,"original_asset_url":"u"}})",
       "ComposableStatus license.original_creator_name: expected string, got integer"},
      {R"({"status_type":5})", "ComposableStatus status_type: expected string, got integer"},
      {R"({"status_type":"PublishedComposableStatus","license":{"license_type":false}})",
       "ComposableStatus license.license_type: expected string, got boolean"},
  };
  for (const auto& f : failures) EXPECT_EQ(readFailure<ComposableStatus>(Json::parse(f.json)), f.failure) << f.json;
}

TEST(ComposableLicense, DiscriminatorsPayloadsAndTextForms) {
  struct Case {
    const char* json;
    ComposableLicense license;
    const char* written;
    const char* text;
  };
  // Only CCBY4 and AfterMarketCCBY4 carry a creator and an address, written in that order even
  // when the input has them reversed. The whole text must match: CCBY4.1 is unknown rather than a
  // kind of CCBY4, which is why its missing address is no failure.
  const Case cases[] = {
      {R"({"license_type":"CCBY4","original_asset_url":"https://example.org/a","original_creator_name":"Ada"})",
       ComposableLicense::ccby("Ada", "https://example.org/a"),
       R"({"original_creator_name":"Ada","original_asset_url":"https://example.org/a","license_type":"CCBY4"})",
       "ComposableLicense.ccby(originalCreatorName: Ada, originalAssetUrl: https://example.org/a)"},
      {R"({"license_type":"CC0"})", ComposableLicense::cc0(), R"({"license_type":"CC0"})", "ComposableLicense.cc0()"},
      {R"({"license_type":"VorlaneCommercial"})", ComposableLicense::vorlaneCommercial(),
       R"({"license_type":"VorlaneCommercial"})", "ComposableLicense.vorlaneCommercial()"},
      {R"({"license_type":"VorlaneOpen"})", ComposableLicense::vorlaneOpen(), R"({"license_type":"VorlaneOpen"})",
       "ComposableLicense.vorlaneOpen()"},
      {R"({"license_type":"Editorial"})", ComposableLicense::editorial(), R"({"license_type":"Editorial"})",
       "ComposableLicense.editorial()"},
      {R"({"license_type":"AfterMarket"})", ComposableLicense::aftermarket(), R"({"license_type":"AfterMarket"})",
       "ComposableLicense.aftermarket()"},
      {R"({"license_type":"AfterMarketOpen"})", ComposableLicense::aftermarketOpen(),
       R"({"license_type":"AfterMarketOpen"})", "ComposableLicense.aftermarketOpen()"},
      {R"({"license_type":"AfterMarketCC0"})", ComposableLicense::aftermarketCC0(),
       R"({"license_type":"AfterMarketCC0"})", "ComposableLicense.aftermarketCC0()"},
      {R"({"license_type":"AfterMarketCCBY4","original_creator_name":"Bo","original_asset_url":"u"})",
       ComposableLicense::aftermarketCCBY4("Bo", "u"),
       R"({"original_creator_name":"Bo","original_asset_url":"u","license_type":"AfterMarketCCBY4"})",
       "ComposableLicense.aftermarketCCBY4(originalCreatorName: Bo, originalAssetUrl: u)"},
      {R"({"license_type":"Aftermarket"})", ComposableLicense::unknown(), R"({"license_type":"Aftermarket"})",
       "ComposableLicense.unknown()"},
      {R"({"license_type":"cc0"})", ComposableLicense::unknown(), R"({"license_type":"cc0"})",
       "ComposableLicense.unknown()"},
      {R"({"license_type":"CCBY4.1","original_creator_name":"Ada"})", ComposableLicense::unknown(),
       R"({"license_type":"CCBY4.1"})", "ComposableLicense.unknown()"},
      {R"({})", ComposableLicense::unknown(), R"({"license_type":"unknown"})", "ComposableLicense.unknown()"},
  };
  for (const auto& c : cases) {
    const auto l = ComposableLicense::fromJson(Json::parse(c.json));
    EXPECT_EQ(l, c.license) << c.json;
    EXPECT_EQ(l.toJson().dump(), c.written) << c.json;
    // The printed form names the variant and leaves out the kept text, unlike the JSON.
    EXPECT_EQ(l.toString(), c.text) << c.json;
    expectRoundTrip(l);
  }
  EXPECT_EQ(ComposableStatus::published(ComposableLicense::cc0()).toString(),
            "ComposableStatus.published(license: ComposableLicense.cc0())");
  EXPECT_EQ(ComposableStatus::pendingDelete().toString(), "ComposableStatus.pendingDelete()");
  EXPECT_EQ(ComposableStatus::fromJson(Json{{"status_type", "Gone"}}).toString(), "ComposableStatus.unknown()");
}

TEST(ComposableLicense, EqualityAndHashLeaveTheKeptTextOut) {
  struct Case {
    ComposableStatus a;
    ComposableStatus b;
    bool equal;
  };
  // A kept text comes from reading, since unknown() is called without one; two different texts are
  // needed to show that they do not count.
  const auto readStatus = [](const char* json) { return ComposableStatus::fromJson(Json::parse(json)); };
  // One row reads a status whose nested licence text is unknown and compares it with a plain
  // unknown licence, so the rule is seen to hold one level down. The pointer from as points into a
  // temporary status, which lives until the whole initialiser is done. ccby and aftermarketCCBY4
  // with the same creator and address differ, so the variant counts as well as the payload.
  const Case cases[] = {
      {readStatus(R"({"status_type":"Gone"})"), readStatus(R"({"status_type":"Archived"})"), true},
      {readStatus(R"({"status_type":"Gone"})"), ComposableStatus::unknown(), true},
      {ComposableStatus::published(ComposableLicense::ccby("Ada", "u")),
       ComposableStatus::published(ComposableLicense::aftermarketCCBY4("Ada", "u")), false},
      {ComposableStatus::published(ComposableLicense::ccby("Ada", "u")),
       ComposableStatus::published(ComposableLicense::ccby("Ada", "U")), false},
      {ComposableStatus::published(ComposableLicense::ccby("Ada", "u")),
       ComposableStatus::published(ComposableLicense::ccby("Ada", "u")), true},
      {ComposableStatus::published(
           readStatus(R"({"status_type":"PublishedComposableStatus","license":{"license_type":"X"}})")
               .as<ComposableStatusPublished>()
               ->license),
       ComposableStatus::published(ComposableLicense::unknown()), true},
      {ComposableStatus::deleted(), ComposableStatus::pendingDelete(), false},
      {ComposableStatus::private_(), ComposableStatus::unknown(), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.toString() << " / " << c.b.toString();
    // Unequal values may share a hash, so hashes are compared for equal pairs alone.
    if (c.equal) {
      EXPECT_EQ(c.a.hash(), c.b.hash()) << c.a.toString();
    }
  }
  // Equal unknowns still write what each was read with.
  EXPECT_NE(readStatus(R"({"status_type":"Gone"})").toJson(), readStatus(R"({"status_type":"Archived"})").toJson());
}

TEST(ComposableStatus, DispatchesAsTheListsAndBadgesDo) {
  // mapOrNull gives an empty optional for a variant without a handler, and value_or turns that
  // into false; deleted and pending deletion are the two that count as dropped.
  const auto dropped = [](const ComposableStatus& s) {
    return s
        .mapOrNull([](const ComposableStatusDeleted&) { return true; },
                   [](const ComposableStatusPendingDelete&) { return true; })
        .value_or(false);
  };
  // Works in two steps: take the licence out of a published status, then map the licence to a
  // badge. Either step can come back empty, the first for a status without a licence, the second
  // for a licence without a handler, and both end as none.
  const auto badge = [](const ComposableStatus& s) -> std::string {
    const auto license = s.mapOrNull([](const ComposableStatusPublished& p) { return p.license; });
    if (!license) return "none";
    return license
        ->mapOrNull([](const ComposableLicenseCc0&) { return std::string("cc0"); },
                    [](const ComposableLicenseAftermarketCC0&) { return std::string("cc0"); },
                    [](const ComposableLicenseCcby&) { return std::string("ccby"); },
                    [](const ComposableLicenseAftermarketCCBY4&) { return std::string("ccby"); })
        .value_or("none");
  };
  struct Case {
    ComposableStatus status;
    bool dropped;
    const char* badge;
  };
  // An editorial licence reaches the second step and finds no handler there, whereas a private
  // status stops at the first; both give none.
  const Case cases[] = {
      {ComposableStatus::deleted(), true, "none"},
      {ComposableStatus::pendingDelete(), true, "none"},
      {ComposableStatus::private_(), false, "none"},
      {ComposableStatus::unknown(), false, "none"},
      {ComposableStatus::published(ComposableLicense::cc0()), false, "cc0"},
      {ComposableStatus::published(ComposableLicense::aftermarketCC0()), false, "cc0"},
      {ComposableStatus::published(ComposableLicense::ccby("a", "b")), false, "ccby"},
      {ComposableStatus::published(ComposableLicense::aftermarketCCBY4("a", "b")), false, "ccby"},
      {ComposableStatus::published(ComposableLicense::editorial()), false, "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dropped(c.status), c.dropped) << c.status.toString();
    EXPECT_EQ(badge(c.status), c.badge) << c.status.toString();
  }
}

TEST(ComposableLicenseType, LicenceTextsByExactText) {
  struct Case {
    const char* text;
    ComposableLicenseType type;
    const char* printed;
  };
  // This type knows the same texts as ComposableLicense but has no payload, so CCBY4 needs no
  // creator here. Nothing is trimmed or folded: CCBY4 with a trailing space and the printed name
  // ccby are both unknown.
  const Case cases[] = {
      {"CCBY4", ComposableLicenseType::ccby(), "ComposableLicenseType.ccby()"},
      {"CC0", ComposableLicenseType::cc0(), "ComposableLicenseType.cc0()"},
      {"VorlaneCommercial", ComposableLicenseType::vorlaneCommercial(), "ComposableLicenseType.vorlaneCommercial()"},
      {"VorlaneOpen", ComposableLicenseType::vorlaneOpen(), "ComposableLicenseType.vorlaneOpen()"},
      {"Editorial", ComposableLicenseType::editorial(), "ComposableLicenseType.editorial()"},
      {"AfterMarket", ComposableLicenseType::aftermarket(), "ComposableLicenseType.aftermarket()"},
      {"AfterMarketOpen", ComposableLicenseType::aftermarketOpen(), "ComposableLicenseType.aftermarketOpen()"},
      {"AfterMarketCC0", ComposableLicenseType::aftermarketCC0(), "ComposableLicenseType.aftermarketCC0()"},
      {"AfterMarketCCBY4", ComposableLicenseType::aftermarketCCBY4(), "ComposableLicenseType.aftermarketCCBY4()"},
      {"cc0", ComposableLicenseType::unknown(), "ComposableLicenseType.unknown()"},
      {"ccby", ComposableLicenseType::unknown(), "ComposableLicenseType.unknown()"},
      {"", ComposableLicenseType::unknown(), "ComposableLicenseType.unknown()"},
      {"CCBY4 ", ComposableLicenseType::unknown(), "ComposableLicenseType.unknown()"},
  };
  for (const auto& c : cases) {
    const auto t = ComposableLicenseType::fromJsonString(c.text);
    EXPECT_EQ(t, c.type) << c.text;
    EXPECT_EQ(t.hash(), c.type.hash()) << c.text;
    EXPECT_EQ(t.toString(), c.printed) << c.text;
    // No unrecognised text is kept.
    EXPECT_FALSE(t.keptText()) << c.text;
  }
  EXPECT_NE(ComposableLicenseType::ccby(), ComposableLicenseType::aftermarketCCBY4());
}

TEST(Composable, ReadsWhatIsServedAndWritesEveryKey) {
  const Composable c = Composable::fromJson(servedComposableJson());
  EXPECT_EQ(c.id, 42);
  EXPECT_EQ(c.takeCount, 3);
  EXPECT_EQ(c.updatedAt, Instant::fromCivil(2024, 5, 2, 8, 30, 0, 250000));
  EXPECT_TRUE(c.extras.realityBridge);
  ASSERT_EQ(c.tags.size(), 2u);
  EXPECT_TRUE(c.tags[0].is<TagSynced>());
  EXPECT_TRUE(c.tags[1].is<TagFreshTag>());
  EXPECT_FALSE(c.updatingComposableVersionId);
  // as gives a null pointer for another variant, so this must stop the test before the next line
  // dereferences it.
  ASSERT_NE(c.status.as<ComposableStatusPublished>(), nullptr);
  EXPECT_EQ(c.status.as<ComposableStatusPublished>()->license, ComposableLicense::ccby("Ada", "https://example.org/a"));

  const Json written = c.toJson();
  // Joins the keys in the order written, each followed by a space, hence the space at the end of
  // the expected text. This checks order and presence at once: all 22 keys appear, the unset ids
  // included.
  std::string keys;
  for (const auto& [key, value] : written.items()) keys += key + " ";
  EXPECT_EQ(keys,
            "id uid name description status created_at updated_at owner current_composable_version_id "
            "updating_composable_version_id reprocessing_composable_version_id previous_composable_version_id "
            "workspace_id extras tags in_default_collection in_favourites_collection collections take_count "
            "completed_take_count asset_render_count editing_enabled ");
  EXPECT_EQ(written["updating_composable_version_id"], nullptr);
  EXPECT_EQ(written["take_count"], 3);
  EXPECT_EQ(written["updated_at"], "2024-05-02T08:30:00.250Z");
  EXPECT_EQ(written["extras"].dump(), R"({"reality_bridge":true})");
  EXPECT_EQ(
      written["status"].dump(),
      R"({"license":{"original_creator_name":"Ada","original_asset_url":"https://example.org/a","license_type":"CCBY4"},"status_type":"PublishedComposableStatus"})");
  // A fresh tag may lack uid, value and weight, which fall back to empty text and 0 and are then
  // written out. A synced tag has no such fallback for its key, as the failure table further down
  // shows.
  EXPECT_EQ(written["tags"].dump(),
            R"([{"uid":"t1","key":"style","value":"retro","weight":3,"runtimeType":"synced"},)"
            R"({"id":"f1","uid":"","key":"mood","value":"","weight":0,"runtimeType":"freshTag"}])");
  expectRoundTrip(c);

  // Without any version ids or workspace: five empty ids, five nulls.
  Json bare = servedComposableJson();
  // The served scene already lacks the updating and reprocessing ids, so erasing these three
  // leaves all five unset.
  for (const char* key : {"current_composable_version_id", "previous_composable_version_id", "workspace_id"})
    bare.erase(key);
  const Composable noIds = Composable::fromJson(bare);
  EXPECT_FALSE(noIds.currentComposableVersionId || noIds.updatingComposableVersionId ||
               noIds.reprocessingComposableVersionId || noIds.previousComposableVersionId || noIds.workspaceId);
  // at fails on a missing key, so this tells a written null from a key left out.
  for (const char* key : {"current_composable_version_id", "updating_composable_version_id",
                          "reprocessing_composable_version_id", "previous_composable_version_id", "workspace_id"}) {
    EXPECT_EQ(noIds.toJson().at(key), nullptr) << key;
  }

  // An unknown status kind goes back to the service as it came.
  Json archived = servedComposableJson();
  // Only the status_type text is kept; archived_by has no place in the unknown variant and is gone
  // from the output.
  archived["status"] = Json{{"status_type", "ArchivedComposableStatus"}, {"archived_by", "x"}};
  EXPECT_EQ(Composable::fromJson(archived).toJson()["status"].dump(), R"({"status_type":"ArchivedComposableStatus"})");
}

TEST(Composable, OptionalsIntegersAndFailures) {
  struct Case {
    const char* key;
    Json value;
    const char* result;  // the value written back, or the failure
  };
  // 9007199254740993 is 2 to the power 53 plus 1, the first positive whole number a double cannot
  // hold; a detour through double would end in 992. Reals are cut toward zero, so -2.7 gives -2
  // and 5.5 gives 5. An empty description stays apart from null. A failure inside a list names the
  // entry, as in tags[0].key.
  const Case cases[] = {
      {"description", nullptr, "null"},
      {"description", "", R"("")"},
      {"take_count", 3.0, "3"},
      {"take_count", -2.7, "-2"},
      {"id", 9007199254740993, "9007199254740993"},
      {"workspace_id", 5.5, "5"},
      // Required values missing, null or of another type fail the whole record.
      {"id", "42", "error id: expected integer, got string"},
      {"id", 1e30, "error id: integer beyond 64 bits: 1e+30"},
      {"uid", nullptr, "error uid: required value is null"},
      {"name", 1, "error name: expected string, got integer"},
      {"description", false, "error description: expected string, got boolean"},
      {"status", "PublishedComposableStatus", "error status: expected object, got string"},
      {"owner", Json::object(), "error owner.id: missing required value"},
      {"extras", Json::object(), "error extras.reality_bridge: missing required value"},
      {"extras", Json{{"reality_bridge", 1}}, "error extras.reality_bridge: expected boolean, got integer"},
      {"tags", Json::object(), "error tags: expected list, got object"},
      {"tags", Json::array({1}), "error tags[0]: expected object, got integer"},
      {"tags", Json::array({Json{{"runtimeType", "synced"}, {"uid", "t"}}}),
       "error tags[0].key: missing required value"},
      {"collections", Json::array({Json::object()}), "error collections[0].uid: missing required value"},
      {"in_default_collection", 1, "error in_default_collection: expected boolean, got integer"},
      {"editing_enabled", nullptr, "error editing_enabled: required value is null"},
      {"asset_render_count", true, "error asset_render_count: expected integer, got boolean"},
      {"current_composable_version_id", "100", "error current_composable_version_id: expected integer, got string"},
  };
  for (const auto& c : cases) {
    Json json = servedComposableJson();
    json[c.key] = c.value;
    const std::string out = rewrite<Composable>(json.dump());
    // A failure is compared as a whole; a success is narrowed to the value written under the
    // changed key, since the rest of the served record is the same in every row. The prefix cannot
    // be mistaken, because a written record starts with a brace.
    const std::string result = out.rfind("error ", 0) == 0 ? out : Json::parse(out).at(c.key).dump();
    EXPECT_EQ(result, c.result) << c.key << " = " << c.value.dump();
  }
  // Sixteen of the 22 keys are required. The other six, description, the four version ids and
  // workspace_id, may be absent and are written as null.
  for (const char* key : {"id", "uid", "name", "status", "created_at", "updated_at", "owner", "extras", "tags",
                          "in_default_collection", "in_favourites_collection", "collections", "take_count",
                          "completed_take_count", "asset_render_count", "editing_enabled"}) {
    Json json = servedComposableJson();
    json.erase(key);
    EXPECT_EQ(readFailure<Composable>(json), std::string("Composable ") + key + ": missing required value");
  }
  Json badDate = servedComposableJson();
  badDate["created_at"] = "yesterday";
  EXPECT_EQ(readFailure<Composable>(badDate).rfind("Composable created_at: ", 0), 0u)
      << readFailure<Composable>(badDate);
  // A failure at the top level has an empty path, which leaves a lone space before the colon.
  EXPECT_EQ(readFailure<Composable>(Json::array()), "Composable : expected an object, got array");
  // An empty description and an absent one are different values, so two records that differ in
  // nothing else must not be equal.
  EXPECT_NE(Composable::fromJson([] {
              Json j = servedComposableJson();
              j["description"] = "";
              return j;
            }()),
            Composable::fromJson([] {
              Json j = servedComposableJson();
              j.erase("description");
              return j;
            }()));
}

TEST(Composable, EqualityAndHashTable) {
  const Composable base = Composable::fromJson(servedComposableJson());
  // Applies one edit to a fresh served scene and reads the result. change is a plain function
  // pointer, so the lambdas passed in must not capture anything.
  const auto variant = [](void (*change)(Json&)) {
    Json j = servedComposableJson();
    change(j);
    return Composable::fromJson(j);
  };
  struct Case {
    const char* what;
    Composable other;
    bool equal;
  };
  // Equality works on the values after reading. Counts 3.2 and 3.9 both become 3 and are equal; a
  // tag with the unfamiliar runtimeType legacyTag reads like the tag without one; a time one
  // millisecond off is different. Lists compare in order and with repeats, so swapped tags and a
  // doubled collection both make a difference.
  const Case cases[] = {
      {"keys in another order", Composable::fromJson(Json::parse(servedComposableJson().dump())), true},
      {"tags swapped", variant([](Json& j) { std::swap(j["tags"][0], j["tags"][1]); }), false},
      {"collections repeated", variant([](Json& j) { j["collections"].push_back(j["collections"][0]); }), false},
      {"no collections", variant([](Json& j) { j["collections"] = Json::array(); }), false},
      {"a tag's runtimeType text only", variant([](Json& j) { j["tags"][0]["runtimeType"] = "legacyTag"; }), true},
      {"take count 3.2 against 3.9", variant([](Json& j) { j["take_count"] = 3.2; }), true},
      {"extras flag", variant([](Json& j) { j["extras"]["reality_bridge"] = false; }), false},
      {"updated a millisecond later", variant([](Json& j) { j["updated_at"] = "2024-05-02T08:30:00.251Z"; }), false},
      {"owner without a name", variant([](Json& j) { j["owner"]["name"] = nullptr; }), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.other == base, c.equal) << c.what;
    if (c.equal) {
      EXPECT_EQ(c.other.hash(), base.hash()) << c.what;
    }
  }
  // Unknown statuses read from different texts are equal and hash alike.
  const auto archived = variant([](Json& j) { j["status"] = Json{{"status_type", "ArchivedComposableStatus"}}; });
  const auto frozen = variant([](Json& j) { j["status"] = Json{{"status_type", "FrozenComposableStatus"}}; });
  EXPECT_EQ(archived, frozen);
  EXPECT_EQ(archived.hash(), frozen.hash());
  // Unknown is still a status of its own, so the archived record does not equal the published
  // base.
  EXPECT_NE(archived, base);
  // The std::hash specialisation must agree with the member, so that unordered containers use the
  // same hash.
  EXPECT_EQ(std::hash<Composable>{}(base), base.hash());
}

TEST(Composable, TextForm) {
  const Composable c = Composable::fromJson(servedComposableJson());
  // Nested records print their own text in place, unset ids print as null, and the empty uid and
  // value of the fresh tag as nothing, so their labels are followed straight by a space and a
  // comma. Numbers appear as read, with takeCount 3 rather than the served 3.9.
  EXPECT_EQ(
      c.toString(),
      "Composable(id: 42, uid: c-uid, name: Lamp, description: A lamp, status: ComposableStatus.published(license: "
      "ComposableLicense.ccby(originalCreatorName: Ada, originalAssetUrl: https://example.org/a)), createdAt: "
      "2024-05-01 12:00:00.000Z, updatedAt: 2024-05-02 08:30:00.250Z, owner: CreatorBase(id: 7, uid: u-7, name: Ada, "
      "username: ada, profilePictureDownloadUrl: null, profilePictureDownloadExpire: null), "
      "currentComposableVersionId: 100, "
      "updatingComposableVersionId: null, reprocessingComposableVersionId: null, previousComposableVersionId: 99, "
      "workspaceId: 5, extras: ComposablExtras(realityBridge: true), tags: [Tag.synced(uid: t1, key: style, value: "
      "retro, "
      "weight: 3), Tag.freshTag(id: f1, uid: , key: mood, value: , weight: 0)], inDefaultCollection: true, "
      "inFavouritesCollection: false, collections: [CollectionBase(uid: col1, createdAt: 2024-01-01 00:00:00.000Z, "
      "updatedAt: 2024-01-02 00:00:00.000Z, collectionType: CollectionType.favourite(), collectionStatus: "
      "CollectionStatus.private())], takeCount: 3, completedTakeCount: 2, assetRenderCount: 0, editingEnabled: true)");
  // The printed name is the type's own spelling, ComposablExtras; the long text above depends on
  // it too.
  EXPECT_EQ(ComposablExtras{false}.toString(), "ComposablExtras(realityBridge: false)");
}
