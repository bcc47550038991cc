/*
 * Checks the full composable version record: reading served JSON, writing it back, comparing,
 * hashing, printing and naming what is wrong with a bad input. Two fixtures feed the tests: large
 * served versions loaded by file name, and a small valid version that tests alter one key at a
 * time. Altered JSON goes either to fromJson, for a value to compare, or to readFailure, which
 * turns the outcome into a string. The last test derives its cases from the served JSON itself, so
 * keys added to that fixture are covered without new rows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "app/data_models/composables/composable_version.h"
#include "tests/app/data_models/composables/composable_version_fixtures.h"
#include "tests/app/data_models/record_checks.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::readFailure;
using version_fixtures::servedVersion;
using version_fixtures::smallVersion;

TEST(ComposableVersion, ServedVersionsReadWriteEveryKeyAndReadBackEqual) {
  for (const char* name : {"standard_scene.json", "blender_scene.json"}) {
    // Adds the fixture's name to failures raised inside the loop, which would otherwise not tell
    // the two apart.
    SCOPED_TRACE(name);
    const Json served = servedVersion(name);
    const auto version = ComposableVersion::fromJson(served);
    expectRoundTrip(version);
    const Json written = version.toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    // The comparison is of ordered lists, so a key written in another place fails just as a
    // missing one does. Both fixtures must give the same list, which means absent optionals are
    // still written.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "uid", "name", "content_version", "status", "created_at",
                                              "updated_at", "ar_sky", "splat", "test_render_id", "composable_type",
                                              "composable_id", "builder_version", "owner", "updated_from"}));
  }

  const auto standard = ComposableVersion::fromJson(servedVersion("standard_scene.json"));
  EXPECT_EQ(standard.testRenderId, 12);
  // Ids never pass through a double.
  EXPECT_EQ(standard.composableId, 9007199254740993);
  // Checks the writing side as text: a double would have rounded this id to 9007199254740992, one
  // less.
  EXPECT_EQ(standard.toJson()["composable_id"].dump(), "9007199254740993");
  // Times are written in UTC with milliseconds, and the trailing zero of .250 is kept.
  EXPECT_EQ(standard.toJson()["updated_at"], "2024-05-01T12:30:00.250Z");
  // This is a reference into the version above, which has to stay alive while it is used. The
  // template arguments state which kinds the fixture must hold at each level.
  const auto& scene = *standard.composableType.as<SceneComposableType>()->sceneType.as<StandardSceneType>();
  EXPECT_EQ(scene.resolution.nodes.size(), 7u);
  // Index 6 is the last of the seven nodes. A node of an unknown kind keeps its place in the list
  // and does not fail the read.
  EXPECT_TRUE(scene.resolution.nodes[6].is<UnknownResolutionNode>());
  EXPECT_TRUE(scene.overrides[5].is<UnknownComposableOverride>());
  // Unknown kinds keep only their text.
  EXPECT_EQ(standard.toJson()["composable_type"]["scene_type"]["resolution"]["nodes"][6].dump(),
            R"({"node_type":"LightResolutionNode"})");
  EXPECT_EQ(standard.toJson()["composable_type"]["scene_type"]["overrides"][5].dump(),
            R"({"override_type":"MaterialComposableOverride"})");

  const auto blender = ComposableVersion::fromJson(servedVersion("blender_scene.json"));
  EXPECT_EQ(blender.id, 7);
  EXPECT_EQ(blender.updatedFrom, PlatformType::unknown());
  const Json written = blender.toJson();
  // Platforms differ from statuses and failure kinds here: an unrecognised one is written as this
  // fixed text, not as the text that was read.
  EXPECT_EQ(written["updated_from"], "UnknownPlatformType");
  // Empty optionals are written as an explicit null, so the keys stay present.
  EXPECT_EQ(written["ar_sky"], nullptr);
  EXPECT_EQ(written["splat"], nullptr);
  EXPECT_EQ(written["test_render_id"], nullptr);
  // A failure kind this build does not know goes back to the cache as the service sent it.
  EXPECT_EQ(
      written["status"].dump(),
      R"({"error":"RenderFarmComposableVersionFailed","message":"Out of memory","stack_trace":null,"status_type":"FailedComposableVersionStatus"})");
}

TEST(ComposableVersion, RequiredOptionalAndMistypedKeys) {
  // The outcome is "ok" or the start of the expected failure: record name, dotted key path, colon,
  // reason.
  struct Case {
    const char* key;
    Json value;  // null: the key set to null; "<absent>": removed
    const char* outcome;
  };
  // A marker string is needed because null is itself one of the tested values. No row can
  // therefore test this string as a real value.
  const Json absent = "<absent>";
  // Numbers are judged by range, not by how they are written: -7.9 is accepted for an integer key,
  // while 9.3e18 lies above the signed limit of 9223372036854775807 and is refused, as is an
  // unsigned value that would fit 64 bits only without a sign. For nested records the path grows,
  // as in status.stage, so the message points at the inner key.
  const Case cases[] = {
      {"id", absent, "ComposableVersion id: missing required value"},
      {"id", nullptr, "ComposableVersion id: required value is null"},
      {"id", "1", "ComposableVersion id: expected integer, got string"},
      {"id", 1e30, "ComposableVersion id: integer beyond 64 bits: 1e+30"},
      {"id", -7.9, "ok"},
      // Beyond 64 bits or not finite: a type error, never an undefined cast.
      {"id", Json(18446744073709551615ULL), "ComposableVersion id: integer beyond 64 bits: 18446744073709551615"},
      {"composable_id", 9.3e18, "ComposableVersion composable_id: integer beyond 64 bits: 9.3e+18"},
      {"test_render_id", Json(std::numeric_limits<double>::quiet_NaN()),
       "ComposableVersion test_render_id: integer beyond 64 bits"},
      {"content_version", Json(-std::numeric_limits<double>::infinity()),
       "ComposableVersion content_version: integer beyond 64 bits"},
      {"uid", 3, "ComposableVersion uid: expected string, got integer"},
      {"name", absent, "ComposableVersion name: missing required value"},
      {"content_version", true, "ComposableVersion content_version: expected integer, got boolean"},
      {"status", absent, "ComposableVersion status: missing required value"},
      {"status", Json::array(), "ComposableVersion status: expected object, got array"},
      {"status", Json{{"status_type", "BuildingComposableVersionStatus"}},
       "ComposableVersion status.stage: missing required value"},
      {"created_at", "yesterday", "ComposableVersion created_at: "},
      {"created_at", 1714564800, "ComposableVersion created_at: expected string, got integer"},
      {"updated_at", absent, "ComposableVersion updated_at: missing required value"},
      {"ar_sky", nullptr, "ok"},
      {"ar_sky", absent, "ok"},
      {"ar_sky", "sky", "ComposableVersion ar_sky: expected object, got string"},
      {"ar_sky", Json{{"uid", "s"}}, "ComposableVersion ar_sky.status: missing required value"},
      {"splat", absent, "ok"},
      {"splat", Json::array(), "ComposableVersion splat: expected object, got array"},
      {"test_render_id", nullptr, "ok"},
      {"test_render_id", "12", "ComposableVersion test_render_id: expected integer, got string"},
      {"composable_type", absent, "ComposableVersion composable_type: missing required value"},
      {"composable_type", Json{{"composable_type_key", "AssetComposableType"}},
       "ComposableVersion composable_type.asset_type: missing required value"},
      {"composable_id", absent, "ComposableVersion composable_id: missing required value"},
      {"builder_version", 2, "ComposableVersion builder_version: expected string, got integer"},
      {"owner", absent, "ComposableVersion owner: missing required value"},
      {"owner", Json{{"id", 5}, {"uid", "u-5"}}, "ComposableVersion owner.username: missing required value"},
      {"updated_from", absent, "ComposableVersion updated_from: missing required value"},
      {"updated_from", nullptr, "ComposableVersion updated_from: required value is null"},
      {"updated_from", 1, "ComposableVersion updated_from: expected string, got integer"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each row keeps one broken key from hiding the next.
    Json json = smallVersion();
    if (c.value == absent) json.erase(c.key);
    else json[c.key] = c.value;
    const std::string failure = readFailure<ComposableVersion>(json);
    if (std::string(c.outcome) == "ok") {
      // readFailure returns this exact text when the read succeeds.
      EXPECT_EQ(failure, "no failure") << c.key << " " << c.value.dump();
    } else {
      // Time formats name the key; the parser's own words follow.
      EXPECT_EQ(failure.substr(0, std::string(c.outcome).size()), c.outcome) << c.key << " " << c.value.dump();
    }
  }
  // When the whole input is not an object there is no key to name, so the place before the colon
  // stays empty.
  EXPECT_EQ(readFailure<ComposableVersion>(Json::array()), "ComposableVersion : expected an object, got array");

  // Truncation toward zero, and null written for absent optionals.
  Json json = smallVersion();
  // Rounding down would give -8; the expected -7 shows that the fraction is cut off.
  json["id"] = -7.9;
  // A whole number in floating form is accepted and becomes a true integer, so it is written as 12
  // and not 12.0.
  json["test_render_id"] = 12.0;
  const auto version = ComposableVersion::fromJson(json);
  EXPECT_EQ(version.id, -7);
  EXPECT_EQ(version.toJson()["test_render_id"].dump(), "12");
  expectRoundTrip(version);
}

TEST(ComposableVersion, PlatformOfTheLastUpdateByExactText) {
  // Only the exact spelling counts: both other casings of the Blender text are unknown, as are the
  // empty text and "UnknownPlatformType" itself.
  const std::pair<const char*, PlatformType> cases[] = {
      {"MobileAppPlatformType", PlatformType::mobileApp()}, {"DesktopAppPlatformType", PlatformType::desktopApp()},
      {"BackendPlatformType", PlatformType::backend()},     {"BlenderPlatformType", PlatformType::blender()},
      {"blenderPlatformType", PlatformType::unknown()},     {"BLENDERPLATFORMTYPE", PlatformType::unknown()},
      {"WebPlatformType", PlatformType::unknown()},         {"", PlatformType::unknown()},
      {"UnknownPlatformType", PlatformType::unknown()},
  };
  for (const auto& [text, platform] : cases) {
    Json json = smallVersion();
    json["updated_from"] = text;
    const auto version = ComposableVersion::fromJson(json);
    EXPECT_EQ(version.updatedFrom, platform) << text;
    // The expected text depends on the platform read, not on the input: "WebPlatformType" comes
    // back as "UnknownPlatformType", while a known platform returns its own text.
    const std::string written = platform == PlatformType::unknown() ? "UnknownPlatformType" : text;
    EXPECT_EQ(version.toJson()["updated_from"], written) << text;
    // This holds for unknown platforms as well, because the fixed text written for them is read as
    // unknown again.
    expectRoundTrip(version);
  }
}

TEST(ComposableVersion, EqualityAndHashFollowEveryFieldButKeptTexts) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything and must do
    // their work through the argument.
    void (*change)(Json&);
    bool equal;
  };
  // Times compare as instants with microsecond precision. 14:00 at +02:00 is 12:00 UTC and equals
  // the base, whereas 12:00 at +02:00 is 10:00 UTC and does not. An optional set to null equals
  // one that is empty in the base.
  const Case cases[] = {
      {"the same JSON", [](Json&) {}, true},
      {"another unknown status text",
       [](Json& j) {
         j["status"] = Json{{"status_type", "PausedComposableVersionStatus"}};
       },
       false},
      {"another unknown platform text", [](Json& j) { j["updated_from"] = "WatchPlatformType"; }, false},
      {"the same instant in another offset", [](Json& j) { j["created_at"] = "2024-05-01T14:00:00+02:00"; }, true},
      {"the same millisecond, written with microseconds",
       [](Json& j) { j["created_at"] = "2024-05-01T12:00:00.000000Z"; }, true},
      {"one microsecond later", [](Json& j) { j["created_at"] = "2024-05-01T12:00:00.000001Z"; }, false},
      {"two hours off", [](Json& j) { j["created_at"] = "2024-05-01T12:00:00+02:00"; }, false},
      {"ar_sky null", [](Json& j) { j["ar_sky"] = nullptr; }, true},
      {"test_render_id present", [](Json& j) { j["test_render_id"] = 3; }, false},
      {"another uid", [](Json& j) { j["uid"] = "cv-2"; }, false},
      {"another owner", [](Json& j) { j["owner"]["username"] = "bob"; }, false},
      {"another updated_at", [](Json& j) { j["updated_at"] = "2024-05-01T12:00:00.001Z"; }, false},
      {"another builder", [](Json& j) { j["builder_version"] = "1.0.1"; }, false},
      {"another render time",
       [](Json& j) {
         // The changed number lies several records deep, so this row fails if any level on the way
         // leaves its child out of the comparison.
         j["composable_type"]["asset_type"]["blend_gen_status"]["asset_performance_stats"]["total_render_time_s"] = 26;
       },
       false},
  };
  const auto base = ComposableVersion::fromJson(smallVersion());
  for (const auto& c : cases) {
    Json json = smallVersion();
    c.change(json);
    const auto other = ComposableVersion::fromJson(json);
    EXPECT_EQ(other == base, c.equal) << c.what;
    // Hashes are compared only for equal values; different values are allowed to share a hash, so
    // the other rows say nothing about it.
    if (c.equal) {
      EXPECT_EQ(other.hash(), base.hash()) << c.what;
    }
  }

  // Kept texts take no part: two unknown statuses, two unknown platforms.
  Json a = smallVersion(), b = smallVersion();
  // One status keeps a text and the other has no discriminator at all, so the two unknowns differ
  // as much as they can.
  a["status"] = Json{{"status_type", "PausedComposableVersionStatus"}};
  b["status"] = Json::object();
  a["updated_from"] = "WatchPlatformType";
  b["updated_from"] = "TvPlatformType";
  const auto unknownA = ComposableVersion::fromJson(a), unknownB = ComposableVersion::fromJson(b);
  EXPECT_EQ(unknownA, unknownB);
  EXPECT_EQ(unknownA.hash(), unknownB.hash());

  // 0.0 and -0.0 in a stat.
  Json zero = smallVersion(
      version_fixtures::assetComposableType(version_fixtures::gltfAssetType(version_fixtures::readyBlendGen(0.0))));
  Json minusZero = smallVersion(
      version_fixtures::assetComposableType(version_fixtures::gltfAssetType(version_fixtures::readyBlendGen(-0.0))));
  EXPECT_EQ(ComposableVersion::fromJson(zero), ComposableVersion::fromJson(minusZero));
  // The two zeros compare equal but differ in their sign bit, so a hash taken straight from the
  // bits would give equal versions different hashes.
  EXPECT_EQ(ComposableVersion::fromJson(zero).hash(), ComposableVersion::fromJson(minusZero).hash());

  // The graph's node order counts.
  Json graph = servedVersion("standard_scene.json");
  // Must be a reference: the swap has to change the graph that is read below, not a copy of the
  // list.
  auto& nodes = graph["composable_type"]["scene_type"]["resolution"]["nodes"];
  std::swap(nodes[2], nodes[3]);
  // The same nodes in another order make a different version, so an equality that treated them as
  // a set would fail here.
  EXPECT_NE(ComposableVersion::fromJson(graph), ComposableVersion::fromJson(servedVersion("standard_scene.json")));
}

TEST(ComposableVersion, TextForms) {
  // The type key is one the reader does not know, and this gives the shortest printed form for the
  // type. With the status and platform also unknown, the expected text shows that none of the
  // three texts leaks into the output.
  Json small = smallVersion(Json{{"composable_type_key", "PluginComposableType"}});
  small["status"] = Json{{"status_type", "PausedComposableVersionStatus"}};
  small["updated_from"] = "WatchPlatformType";
  EXPECT_EQ(
      ComposableVersion::fromJson(small).toString(),
      "ComposableVersion(id: 1, uid: cv-1, name: Chair, contentVersion: 1, status: ComposableVersionStatus.unknown(), "
      "createdAt: 2024-05-01 12:00:00.000Z, updatedAt: 2024-05-01 12:00:00.000Z, arSky: null, splat: null, "
      "testRenderId: null, composableType: ComposableType.unknown(), composableId: 2, builderVersion: 1.0.0, "
      "owner: CreatorBase(id: 5, uid: u-5, name: null, username: ada, profilePictureDownloadUrl: null, "
      "profilePictureDownloadExpire: null), updatedFrom: PlatformType.unknown())");

  // Full versions against their goldens: every node and override kind, signed addresses without
  // their queries.
  for (const char* name : {"blender_scene", "standard_scene"}) {
    // The JSON input and the expected text share a base name, so adding a fixture here takes both
    // files.
    EXPECT_EQ(ComposableVersion::fromJson(servedVersion((std::string(name) + ".json").c_str())).toString(),
              version_fixtures::golden((std::string(name) + ".txt").c_str()))
        << name;
  }
}

// Every key of a full version, dropped, nulled or mistyped: the read either holds (optional
// keys, discriminators, what unknown kinds ignore) or fails naming the record and that very key.
TEST(ComposableVersion, EveryBrokenKeyIsNamedByItsPath) {
  const Json served = servedVersion("standard_scene.json");
  // Each key is held in two forms: a pointer for editing the JSON, and the dotted path that
  // failure messages use, for example ar_sky.artifacts[1].checksum.
  std::vector<std::pair<Json::json_pointer, std::string>> keys;
  // The type is spelled out because the lambda calls itself through its own captured name, which a
  // variable declared with auto would not allow.
  const std::function<void(const Json&, const Json::json_pointer&, const std::string&)> walk =
      [&](const Json& j, const Json::json_pointer& at, const std::string& path) {
        if (j.is_object()) {
          for (const auto& [key, value] : j.items()) {
            // A top-level key gets no leading dot, matching how messages name it.
            const std::string keyPath = path.empty() ? key : path + "." + key;
            // Recorded before going deeper, so a key holding an object or array is broken as a
            // whole as well as from within.
            keys.emplace_back(at / key, keyPath);
            walk(value, at / key, keyPath);
          }
        } else if (j.is_array()) {
          // Array elements extend the path with an index but are not recorded themselves, so the
          // parent of a recorded pointer is always an object.
          for (std::size_t i = 0; i < j.size(); ++i) walk(j[i], at / i, path + "[" + std::to_string(i) + "]");
        }
      };
  walk(served, Json::json_pointer(), "");

  std::set<std::string> failedWhenDropped;
  for (const auto& [pointer, path] : keys) {
    for (const char* breakage : {"drop", "null", "boolean"}) {
      // Each breakage starts from the intact JSON, so a failure can come only from the key under
      // test.
      Json broken = served;
      // A pointer cannot remove its own target, so the key is erased from its parent by name.
      if (std::string(breakage) == "drop") broken[pointer.parent_pointer()].erase(pointer.back());
      else if (std::string(breakage) == "null") broken[pointer] = nullptr;
      else broken[pointer] = true;
      const std::string failure = readFailure<ComposableVersion>(broken);
      // Surviving a breakage is legitimate for some keys. The two lists at the end keep this skip
      // from hiding a required key that stopped being checked.
      if (failure == "no failure") continue;
      // The colon right after the path makes the match exact: breaking owner.username may not be
      // reported as a fault of owner, nor the other way round.
      EXPECT_EQ(failure.rfind("ComposableVersion " + path + ": ", 0), 0u) << breakage << " " << path << ": " << failure;
      // Only drops are collected, because a key may be left out freely and still be refused when
      // mistyped, as test_render_id is.
      if (std::string(breakage) == "drop") failedWhenDropped.insert(path);
    }
  }
  // Samples from different depths and record kinds, each of which must make the read fail when
  // missing.
  for (const char* required :
       {"id", "status.stage", "ar_sky.artifacts[1].checksum", "splat.status.scene_extras.camera_start",
        "composable_type.scene_type.resolution.nodes[2].uid", "composable_type.scene_type.overrides[4].animation_key",
        "owner.username", "updated_from"}) {
    EXPECT_TRUE(failedWhenDropped.count(required)) << required;
  }
  // These fall into different groups: plain optionals, discriminators whose absence gives an
  // unknown kind, and nodes[6].uid, which belongs to a node of unknown kind whose other keys are
  // ignored. The uid of nodes[2], a known kind, is in the required list above.
  for (const char* optional : {"test_render_id", "ar_sky", "composable_type.scene_type.resolution.nodes[2].node_type",
                               "composable_type.scene_type.resolution.nodes[6].uid", "status.status_type",
                               "composable_type.scene_type.value_overrides.hdri_intensity"}) {
    EXPECT_FALSE(failedWhenDropped.count(optional)) << optional;
  }
}
