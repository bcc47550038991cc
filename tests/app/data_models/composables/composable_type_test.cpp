/*
 * Checks how ComposableType and the scene, asset and status unions nested inside it are read from
 * JSON, written back, compared, hashed, printed and dispatched. Most tests share one path: a JSON
 * text or fixture goes through fromJson, and the result is then written with toJson, matched
 * against an exact failure text, or queried. A discriminator string picks the alternative at each
 * level, and an unrecognised one yields an unknown value that keeps its text. Tables of cases feed
 * loops that stream the input into the message, so a failing row can be told from its neighbours.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <QColor>
#include <string>
#include <vector>

#include "app/data_models/composables/composable_type/composable_type.h"
#include "tests/app/data_models/record_checks.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::readFailure;
using testing_records::rewrite;

namespace {

// An asset of `assetKey` whose source keys start with `prefix` ("gltf_src", "blend_zip").
Json assetTypeJson(const char* assetKey, const std::string& prefix) {
  // Holds just the discriminator, the source keys and two statuses that are still generating, so
  // the optional fields read as null and the asset has neither audio nor animations until a test
  // replaces something. The Signature query in the address matters: later checks look for that
  // word in toString() to prove the query is left out.
  return Json{{"asset_type_key", assetKey},
              {prefix + "_checksum", "1B2M2Y8AsgTpgAmY7PhCfg=="},
              {prefix + "_download_url", "https://cdn.example/src?Signature=s"},
              {prefix + "_download_expire", "2024-05-01T12:00:00.000Z"},
              {"blend_gen_status", {{"status_type", "GeneratingBlendGenStatus"}}},
              {"proxy_status", {{"status_type", "GeneratingVariantsProxyStatus"}}}};
}

// A Blender scene with both statuses generating and no optional key. The first test pins its full
// written form, where the absent keys turn up as nulls; later tests reuse it for dispatch, for the
// view queries and as the counterpart to an unknown scene.
const char* const kGeneratingBlenderScene =
    R"({"composable_type_key":"SceneComposableType","scene_type":{"scene_type_key":"BlenderComposableSceneType",)"
    R"("blend_scene_status":{"status_type":"GeneratingBlendSceneStatus"},)"
    R"("proxy_status":{"status_type":"GeneratingVariantsProxyStatus"}}})";

}  // namespace

// Reads and rewrites each input at the outer, scene and asset levels. The rule being held is that
// an unknown discriminator string is tolerated, while a known one with a bad payload, or a
// discriminator that is not a string, is an error.
TEST(ComposableType, DiscriminatorsOfTheThreeUnions) {
  struct Case {
    const char* json;
    // Either the exact JSON text written back or, for input that cannot be read, "error " followed
    // by the path and the reason.
    const char* written;
  };
  // Both outcomes sit in one table because rewrite returns a string either way. Expected texts are
  // compared character by character, so key order counts: the payload comes first and the
  // discriminator last. A missing or null discriminator is written as "unknown", and sibling keys
  // of an unknown kind, such as gltf_src_checksum under FbxComposableAssetType, are dropped.
  const Case cases[] = {
      {kGeneratingBlenderScene,
       R"({"scene_type":{"value_overrides":null,"environment_scan":null,"blend_scene_status":{"status_type":"GeneratingBlendSceneStatus"},"proxy_status":{"status_type":"GeneratingVariantsProxyStatus"},"from_composable_version_id":null,"from_composable_version_uid":null,"from_composable_version_content_version":null,"scene_type_key":"BlenderComposableSceneType"},"composable_type_key":"SceneComposableType"})"},
      // Other letter case: unknown, keeping the text and nothing else.
      {R"({"composable_type_key":"sceneComposableType","scene_type":{"scene_type_key":"BlenderComposableSceneType"}})",
       R"({"composable_type_key":"sceneComposableType"})"},
      {R"({"composable_type_key":"PluginComposableType","asset_type":{}})",
       R"({"composable_type_key":"PluginComposableType"})"},
      {R"({"scene_type":{}})", R"({"composable_type_key":"unknown"})"},
      {R"({"composable_type_key":null})", R"({"composable_type_key":"unknown"})"},
      {R"({"composable_type_key":"SceneComposableType","scene_type":{"scene_type_key":"blenderComposableSceneType"}})",
       R"({"scene_type":{"scene_type_key":"blenderComposableSceneType"},"composable_type_key":"SceneComposableType"})"},
      {R"({"composable_type_key":"SceneComposableType","scene_type":{}})",
       R"({"scene_type":{"scene_type_key":"unknown"},"composable_type_key":"SceneComposableType"})"},
      {R"({"composable_type_key":"AssetComposableType","asset_type":{"asset_type_key":"FbxComposableAssetType","gltf_src_checksum":"x"}})",
       R"({"asset_type":{"asset_type_key":"FbxComposableAssetType"},"composable_type_key":"AssetComposableType"})"},
      // The discriminator matched, the payload is missing or mistyped.
      {R"({"composable_type_key":"SceneComposableType"})", "error scene_type: missing required value"},
      {R"({"composable_type_key":"AssetComposableType"})", "error asset_type: missing required value"},
      {R"({"composable_type_key":"AssetComposableType","asset_type":null})",
       "error asset_type: required value is null"},
      {R"({"composable_type_key":"AssetComposableType","asset_type":"gltf"})",
       "error asset_type: expected object, got string"},
      // Discriminators of another JSON type fail at every level.
      {R"({"composable_type_key":1})", "error composable_type_key: expected string, got integer"},
      {R"({"composable_type_key":"SceneComposableType","scene_type":{"scene_type_key":true}})",
       "error scene_type.scene_type_key: expected string, got boolean"},
      {R"({"composable_type_key":"AssetComposableType","asset_type":{"asset_type_key":{}}})",
       "error asset_type.asset_type_key: expected string, got object"},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite<ComposableType>(c.json), c.written) << c.json;

  // Two unknowns from different input, one with the text "A" and one with no key at all, must be
  // equal and hash alike. The kept text therefore affects only what toJson writes, and neither
  // comparison, hashing nor toString() may look at it.
  const auto a = ComposableType::fromJson(Json::parse(R"({"composable_type_key":"A"})"));
  const auto b = ComposableType::fromJson(Json::parse(R"({})"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_EQ(a.toString(), "ComposableType.unknown()");
  EXPECT_EQ(ComposableType::scene(SceneType::unknown()).toString(),
            "ComposableType.scene(sceneType: SceneType.unknown())");
  // The payload is unknown on both sides, so only the outer alternative, scene against asset, can
  // make these differ.
  EXPECT_NE(ComposableType::scene(SceneType::unknown()), ComposableType::asset(AssetType::unknown()));
}

TEST(ComposableType, SceneKindsAndTheirRequiredPayloads) {
  // The smallest standard scene: resolution and overrides are required, and an empty overrides
  // list is enough to satisfy the second.
  const Json standard = Json::parse(R"({"scene_type_key":"StandardComposableSceneType",
      "resolution":{"scene":[0],"nodes":[{"node_type":"virtualRoot"}]},"overrides":[]})");
  const auto scene = SceneType::fromJson(standard);
  // Asserts instead of expecting, because the following lines dereference the result of
  // as<StandardSceneType>() and must not run when another alternative was chosen.
  ASSERT_TRUE(scene.is<StandardSceneType>());
  EXPECT_TRUE(scene.as<StandardSceneType>()->overrides.empty());
  EXPECT_EQ(scene.as<StandardSceneType>()->resolution.nodes, std::vector{ResolutionNode::virtualRoot()});
  // Comparing the dumped text fixes the key order as well as the values, and shows that absent
  // value_overrides and environment_scan are written as explicit nulls.
  EXPECT_EQ(
      scene.toJson().dump(),
      R"({"value_overrides":null,"environment_scan":null,"resolution":{"scene":[0],"nodes":[{"node_type":"virtualRoot"}]},"overrides":[],"scene_type_key":"StandardComposableSceneType"})");
  expectRoundTrip(scene);

  // The graph and its overrides are records: key order is the wire's business, list order is not.
  const auto withOverrides = [](const char* overrides, const char* valueOverrides) {
    // Splices both arguments into the text unquoted, so each must itself be valid JSON: an array
    // for the overrides, an object for the value overrides.
    return SceneType::fromJson(Json::parse(std::string(R"({"scene_type_key":"StandardComposableSceneType",)") +
                                           R"("resolution":{"nodes":[],"scene":[]},"overrides":)" + overrides +
                                           R"(,"value_overrides":)" + valueOverrides + "}"));
  };
  // This value and the next describe the same scene. They differ in the key order inside the
  // records and in the number 1 against 1.0, which both read as the same floating point value, as
  // the [1.0] in the printed form below shows.
  const auto removeThenMove = withOverrides(
      R"([{"override_type":"RemoveComposableOverride","path":"a"},{"value":[1],"path":"b","override_type":"TranslationComposableOverride"}])",
      R"({"sun_enabled":true,"hdri_intensity":0.5})");
  const auto sameReordered = withOverrides(
      R"([{"path":"a","override_type":"RemoveComposableOverride"},{"override_type":"TranslationComposableOverride","path":"b","value":[1.0]}])",
      R"({"hdri_intensity":0.5,"sun_enabled":true})");
  EXPECT_EQ(removeThenMove, sameReordered);
  // Equal values must hash alike, so the hash may not depend on the order in which keys arrived or
  // on how a number was spelled.
  EXPECT_EQ(removeThenMove.hash(), sameReordered.hash());
  // Only the order of the two overrides is swapped here. Remove then translate is not the same
  // scene as translate then remove.
  EXPECT_NE(
      removeThenMove,
      withOverrides(
          R"([{"override_type":"TranslationComposableOverride","path":"b","value":[1]},{"override_type":"RemoveComposableOverride","path":"a"}])",
          R"({"sun_enabled":true,"hdri_intensity":0.5})"));
  // Only sun_enabled is left out here, so an absent value override has to stay distinct from one
  // set to true.
  EXPECT_NE(
      removeThenMove,
      withOverrides(
          R"([{"override_type":"RemoveComposableOverride","path":"a"},{"value":[1],"path":"b","override_type":"TranslationComposableOverride"}])",
          R"({"hdri_intensity":0.5})"));
  // Value overrides that are set are printed in a fixed order whatever the input order was:
  // sun_enabled came first in the JSON, yet hdriIntensity is printed first. An absent environment
  // scan shows as null.
  EXPECT_EQ(removeThenMove.toString(),
            "SceneType.standard(valueOverrides: ComposableValueOverrides(hdriIntensity: 0.5, sunEnabled: true), "
            "environmentScan: null, resolution: Resolution(scene: [], nodes: []), overrides: "
            "[ComposableOverride.remove(path: a), ComposableOverride.translation(path: b, value: [1.0])])");
  expectRoundTrip(removeThenMove);
  EXPECT_NE(removeThenMove, scene);

  struct Case {
    const char* json;
    // The type being read, then the path to the bad value, a colon and the reason. List positions
    // appear in brackets, as in resolution.nodes[0].uid.
    const char* failure;
  };
  // Shows that errors deep in the graph keep their whole path, and that an optional field may be
  // absent but not mistyped: value_overrides set to "x" fails although leaving it out is fine. The
  // empty objects given as statuses are accepted, which is why the rows with a bad version id or
  // environment scan report those fields instead.
  const Case failures[] = {
      {R"({"scene_type_key":"StandardComposableSceneType","resolution":{"scene":[],"nodes":[]}})",
       "SceneType overrides: missing required value"},
      {R"({"scene_type_key":"StandardComposableSceneType","overrides":[]})",
       "SceneType resolution: missing required value"},
      {R"({"scene_type_key":"StandardComposableSceneType","resolution":[],"overrides":[]})",
       "SceneType resolution: expected object, got array"},
      {R"({"scene_type_key":"StandardComposableSceneType","resolution":{"scene":[]},"overrides":[]})",
       "SceneType resolution.nodes: missing required value"},
      {R"({"scene_type_key":"StandardComposableSceneType","resolution":{"scene":[],"nodes":[{"node_type":"GltfResolutionNode"}]},"overrides":[]})",
       "SceneType resolution.nodes[0].uid: missing required value"},
      {R"({"scene_type_key":"StandardComposableSceneType","resolution":{"scene":[],"nodes":[]},"overrides":[1]})",
       "SceneType overrides[0]: expected object, got integer"},
      {R"({"scene_type_key":"StandardComposableSceneType","resolution":{"scene":[],"nodes":[]},"overrides":[{"override_type":"RemoveComposableOverride"}]})",
       "SceneType overrides[0].path: missing required value"},
      {R"({"scene_type_key":"StandardComposableSceneType","resolution":{"scene":[],"nodes":[]},"overrides":[],"value_overrides":"x"})",
       "SceneType value_overrides: expected object, got string"},
      {R"({"scene_type_key":"StandardComposableSceneType","resolution":{"scene":[],"nodes":[]},"overrides":[],"value_overrides":{"sun_enabled":1}})",
       "SceneType value_overrides.sun_enabled: expected boolean, got integer"},
      {R"({"scene_type_key":"BlenderComposableSceneType","proxy_status":{}})",
       "SceneType blend_scene_status: missing required value"},
      {R"({"scene_type_key":"BlenderComposableSceneType","blend_scene_status":{}})",
       "SceneType proxy_status: missing required value"},
      {R"({"scene_type_key":"BlenderComposableSceneType","blend_scene_status":{},"proxy_status":{},"from_composable_version_id":"7"})",
       "SceneType from_composable_version_id: expected integer, got string"},
      {R"({"scene_type_key":"BlenderComposableSceneType","blend_scene_status":{},"proxy_status":{},"environment_scan":{"uid":"s"}})",
       "SceneType environment_scan.created_at: missing required value"},
  };
  // Uses readFailure, not rewrite, so the expected text begins with the type name and not with
  // "error ".
  for (const auto& c : failures) EXPECT_EQ(readFailure<SceneType>(Json::parse(c.json)), c.failure) << c.json;

  // The id 12.9 is cut down to 12 and not rounded to 13, so a number with a fraction is accepted
  // where the string "7" in the table above is refused. The empty blend_scene_status has no
  // discriminator and becomes the unknown status.
  const auto blender = SceneType::fromJson(Json::parse(R"({"scene_type_key":"BlenderComposableSceneType",
      "blend_scene_status":{},"proxy_status":{"status_type":"GeneratingVariantsProxyStatus"},
      "from_composable_version_id":12.9,"from_composable_version_uid":"v-12","from_composable_version_content_version":3})"));
  ASSERT_TRUE(blender.is<BlenderSceneType>());
  EXPECT_EQ(blender.as<BlenderSceneType>()->fromComposableVersionId, 12);
  EXPECT_TRUE(blender.as<BlenderSceneType>()->blendSceneStatus.is<UnknownBlendSceneStatus>());
  // An unknown status nested in a known scene must survive writing and reading too.
  expectRoundTrip(blender);
}

// The asset kinds share their common fields and statuses but read their source under different key
// prefixes. Each kind is run through printing, writing, a round trip and the removal of every
// required key in turn.
TEST(ComposableType, AssetKindsReadTheirOwnSourceKeys) {
  struct Kind {
    const char* key;
    const char* prefix;
    // The alternative's name as toString() prints it after "AssetType.", which differs from the
    // discriminator on the wire.
    const char* name;
  };
  const Kind kinds[] = {{"GltfComposableAssetType", "gltf_src", "gltf"},
                        {"BlenderComposableAssetType", "blend_src", "blender"},
                        {"BlendZipComposableAssetType", "blend_zip", "blendZip"},
                        {"UsdzComposableAssetType", "usdz_src", "usdz"}};
  for (const auto& k : kinds) {
    const Json json = assetTypeJson(k.key, k.prefix);
    const auto asset = AssetType::fromJson(json);
    const std::string text = asset.toString();
    // rfind with position 0 can match only at the very start, so a result of 0 means the text
    // begins with this prefix. The rest is left unchecked here, since it varies with the kind.
    EXPECT_EQ(text.rfind(std::string("AssetType.") + k.name +
                             "(description: null, backgroundHex: null, "
                             "animationLabels: null, thumbnailDownloadUrl: null",
                         0),
              0u)
        << text;
    EXPECT_EQ(text.find("Signature"), std::string::npos) << text;
    // Written in wire order: the common keys, the source keys, the two statuses, the discriminator.
    const Json written = asset.toJson();
    // Each key is followed by a space, including the last, so the expected text must end with one
    // too. Joining the keys checks their order and their full set in a single comparison.
    std::string keys;
    for (const auto& [key, value] : written.items()) keys += key + " ";
    EXPECT_EQ(keys, std::string("description background_hex animation_labels thumbnail_download_url "
                                "thumbnail_download_expire banner_download_url banner_download_expire ") +
                        k.prefix + "_checksum " + k.prefix + "_download_url " + k.prefix +
                        "_download_expire blend_gen_status proxy_status asset_type_key ");
    expectRoundTrip(asset);
    for (const char* suffix : {"_checksum", "_download_url", "_download_expire"}) {
      // A fresh copy for each suffix keeps exactly one key missing at a time, so the reported name
      // must be the one just removed. For the gltf kind and _checksum that is gltf_src_checksum.
      Json missing = json;
      missing.erase(std::string(k.prefix) + suffix);
      EXPECT_EQ(readFailure<AssetType>(missing),
                std::string("AssetType ") + k.prefix + suffix + ": missing required value");
    }
    // The statuses are required as well. Leaving one out is an error, unlike sending a status of
    // an unknown type.
    for (const char* status : {"blend_gen_status", "proxy_status"}) {
      Json missing = json;
      missing.erase(status);
      EXPECT_EQ(readFailure<AssetType>(missing), std::string("AssetType ") + status + ": missing required value");
    }
  }
  // A zipped Blender project does not read the keys of a Blender file.
  Json zipWithBlendKeys = assetTypeJson("BlendZipComposableAssetType", "blend_src");
  // All three blend_zip keys are absent here and the failure names the checksum, so that key is
  // read ahead of the address and the expiry.
  EXPECT_EQ(readFailure<AssetType>(zipWithBlendKeys), "AssetType blend_zip_checksum: missing required value");
  const auto zip = AssetType::fromJson(assetTypeJson("BlendZipComposableAssetType", "blend_zip"));
  ASSERT_TRUE(zip.is<BlendZipAssetType>());
  EXPECT_EQ(zip.as<BlendZipAssetType>()->blendZipChecksum, "1B2M2Y8AsgTpgAmY7PhCfg==");
}

// Covers absent against empty lists, colour text kept as it came, and the two precisions of expiry
// times. Every variation starts from a copy of the same gltf fixture.
TEST(ComposableType, AssetOptionalFieldsAndExpiries) {
  Json base = assetTypeJson("GltfComposableAssetType", "gltf_src");
  const auto none = AssetType::fromJson(base);
  EXPECT_TRUE(none.toJson()["animation_labels"].is_null());
  Json empty = base;
  empty["animation_labels"] = Json::array();
  const auto emptyLabels = AssetType::fromJson(empty);
  EXPECT_TRUE(emptyLabels.toJson()["animation_labels"].is_array());
  // Absent and empty lists differ.
  EXPECT_NE(none, emptyLabels);
  expectRoundTrip(emptyLabels);
  Json labelled = base;
  // The second entry has no label and still reads, whereas an entry without a key is an error in
  // the failures table below.
  labelled["animation_labels"] = Json::parse(R"([{"key":"walk","label":"Walk"},{"key":"run"}])");
  labelled["description"] = "A chair";
  // The model stores this text unchanged and does not judge it. Turning it into a colour is left
  // to backgroundColor(), which gives none for text it cannot read.
  labelled["background_hex"] = "not a colour";
  labelled["thumbnail_download_url"] = "https://cdn.example/t.png";
  // Six fraction digits go in but three come out: .123456 is written back as .123, and the offset
  // +00:00 becomes Z. Source expiries, checked further down, keep all six.
  labelled["thumbnail_download_expire"] = "2024-05-01T12:00:00.123456+00:00";
  const auto full = AssetType::fromJson(labelled);
  // A reference into full, valid only as long as full lives.
  const auto& gltf = *full.as<GltfAssetType>();
  ASSERT_TRUE(gltf.animationLabels);
  EXPECT_EQ(gltf.animationLabels->size(), 2u);
  EXPECT_EQ(gltf.backgroundHex, "not a colour");
  // Server times read to the millisecond.
  EXPECT_EQ(full.toJson()["thumbnail_download_expire"], "2024-05-01T12:00:00.123Z");
  expectRoundTrip(full);
  // The same two labels in the opposite order make a different asset.
  Json reversed = labelled;
  reversed["animation_labels"] = Json::parse(R"([{"key":"run"},{"key":"walk","label":"Walk"}])");
  EXPECT_NE(AssetType::fromJson(reversed), full);

  // Both tables below use this type. In the second one, expiry holds a JSON object to merge over
  // the fixture, not a time.
  struct Case {
    const char* expiry;
    const char* written;  // or the failure
  };
  // Source expiries take any ISO-8601 offset, a zoneless time as UTC, and keep microseconds.
  const Case expiries[] = {
      {"2024-05-01T12:00:00Z", "2024-05-01T12:00:00.000Z"},
      {"2024-05-01T14:30:00+02:30", "2024-05-01T12:00:00.000Z"},
      {"2024-05-01T12:00:00", "2024-05-01T12:00:00.000Z"},
      {"2024-05-01T12:00:00.123456Z", "2024-05-01T12:00:00.123456Z"},
      {"2024-05-01T12:00:00.5-01:00", "2024-05-01T13:00:00.500Z"},
      {"May 1st", "AssetType gltf_src_download_expire: Invalid date format May 1st"},
  };
  for (const auto& c : expiries) {
    Json json = base;
    json["gltf_src_download_expire"] = c.expiry;
    // Reading is tried first because the expected column means two things. "no failure" is what
    // readFailure returns when the input reads, and only then is the written time compared. For
    // 14:30 at +02:30 that is 12:00 UTC, and for 12:00:00.5 at -01:00 it is 13:00:00.500.
    const std::string failure = readFailure<AssetType>(json);
    if (failure != "no failure") {
      EXPECT_EQ(failure, c.written) << c.expiry;
      continue;
    }
    const auto asset = AssetType::fromJson(json);
    EXPECT_EQ(asset.toJson()["gltf_src_download_expire"], c.written) << c.expiry;
    expectRoundTrip(asset);
  }

  // Each row overrides one top-level key of a valid asset. A null in the second column means that
  // only the field name at the start of the failure is checked, not the reason after it.
  const Case failures[] = {
      {R"({"animation_labels":{}})", "AssetType animation_labels: expected list, got object"},
      {R"({"animation_labels":[{"label":"x"}]})", "AssetType animation_labels[0].key: missing required value"},
      {R"({"animation_labels":["walk"]})", "AssetType animation_labels[0]: expected object, got string"},
      {R"({"background_hex":16777215})", "AssetType background_hex: expected string, got integer"},
      {R"({"thumbnail_download_expire":"2024-05-01"})", nullptr},
      {R"({"blend_gen_status":{"status_type":5}})",
       "AssetType blend_gen_status.status_type: expected string, got integer"},
  };
  for (const auto& c : failures) {
    Json json = base;
    // Replaces the named key as a whole and does not merge nested objects, so the new
    // blend_gen_status holds nothing but the bad status_type.
    json.update(Json::parse(c.expiry));
    const std::string failure = readFailure<AssetType>(json);
    if (c.written) EXPECT_EQ(failure, c.written) << c.expiry;
    else EXPECT_EQ(failure.rfind("AssetType thumbnail_download_expire: ", 0), 0u) << failure;
  }
}

// Shows the three ways to dispatch: map needs a handler for every alternative, mapOrNull gives
// nullopt when none fits, and maybeMap falls back to its first argument.
TEST(ComposableType, DispatchesByVariant) {
  const auto type = ComposableType::fromJson(Json::parse(kGeneratingBlenderScene));
  // The outer map picks the scene handler, which maps again over the scene kind. Only the Blender
  // branch reads the status, so the result proves that both levels chose correctly. The handlers
  // wrap their literals in std::string so that the branches agree on one return type.
  const std::string seen = type.map(
      [](const SceneComposableType& s) {
        return s.sceneType.map([](const StandardSceneType&) { return std::string("standard"); },
                               [](const BlenderSceneType& b) { return b.blendSceneStatus.toString(); },
                               [](const UnknownSceneType&) { return std::string("unknown scene"); });
      },
      [](const AssetComposableType&) { return std::string("asset"); },
      [](const UnknownComposableType&) { return std::string("unknown"); });
  EXPECT_EQ(seen, "BlendSceneStatus.generating()");
  // The value is a scene and the only handler takes an asset, so nothing is called.
  EXPECT_EQ(type.mapOrNull([](const AssetComposableType&) { return 1; }), std::nullopt);
  // The fallback comes first and takes no argument. It is passed over here because the scene
  // handler matches, giving 2 and not 0.
  EXPECT_EQ(type.maybeMap([] { return 0; }, [](const SceneComposableType&) { return 2; }), 2);
}

// Feeds two richly filled inputs through reading and writing, then checks that every value sent is
// still there. The nulls added for absent keys are allowed.
TEST(ComposableType, FullKindsReadWriteAndReadAgainEqual) {
  // As the service sends them: only set keys, any order; written back with every key.
  const char* const served[] = {
      R"({"composable_type_key":"SceneComposableType","scene_type":{"scene_type_key":"BlenderComposableSceneType",
          "environment_scan":{"uid":"scan-1","created_at":"2024-05-01T12:00:00Z","mesh_checksum":"1B2M2Y8AsgTpgAmY7PhCfg==",
            "mesh_download_url":"https://cdn.example/m","mesh_download_expire":"2024-05-02T12:00:00.000Z","ar_world_map_y_offset":0.25},
          "value_overrides":{"sun_enabled":true},
          "blend_scene_status":{"status_type":"ReadyBlendSceneStatus","blend_src_checksum":"c3Jj","blend_src_download_url":"https://cdn.example/s",
            "blend_src_download_expire":"2024-05-01T12:00:00.000Z","blend_final_checksum":"Zmlu",
            "blend_deltas":[{"delta_checksum":"ZDE=","delta_download_url":"https://cdn.example/d1","delta_download_expire":"2024-05-01T12:00:00.000Z"}],
            "scene_performance_stats":{"ram_usage_MiB":100000,"vram_usage_MiB":0.5,"total_render_time_s":12}},
          "proxy_status":{"status_type":"ReadyProxyStatus","gltf_proxy_checksum":"cA==","gltf_proxy_download_url":"https://cdn.example/p",
            "gltf_proxy_download_expire":"2024-05-01T12:00:00.000Z","animations":[{"key":"idle","frame_count":24}]},
          "from_composable_version_id":9007199254740993,"from_composable_version_uid":"v-1"}})",
      R"({"composable_type_key":"AssetComposableType","asset_type":{"asset_type_key":"UsdzComposableAssetType",
          "description":"Lamp","background_hex":"#FFAA00","animation_labels":[{"key":"idle","label":"Idle"}],
          "banner_download_url":"https://cdn.example/b","banner_download_expire":"2024-05-01T12:00:00.000Z",
          "usdz_src_checksum":"dQ==","usdz_src_download_url":"https://cdn.example/u","usdz_src_download_expire":"2024-05-01T12:00:00.000001+00:00",
          "blend_gen_status":{"status_type":"ReadyBlendGenStatus","audio_exists":true,
            "blend_gen_stats":{"vertices":8,"faces":6,"triangles":12,"objects":1,"memory_in_MiB":0.75},
            "asset_performance_stats":{"ram_usage_MiB":1,"vram_usage_MiB":2,"total_render_time_s":3}},
          "proxy_status":{"status_type":"ArchivedProxyStatus"}}})",
  };
  for (const char* text : served) {
    const Json json = Json::parse(text);
    const auto type = ComposableType::fromJson(json);
    expectRoundTrip(type);
    // What was served is written back, beside the nulls of absent keys.
    const Json written = type.toJson();
    // Writing has to settle after one pass: reading the written form and writing it again must
    // change nothing.
    const Json back = ComposableType::fromJson(written).toJson();
    EXPECT_EQ(back, written);
    // Declared as std::function because the lambda calls itself and so needs a named type. It
    // captures itself by reference and must not be called after this variable is gone. An ASSERT
    // inside leaves only the current call, and the outer ones carry on.
    const std::function<void(const Json&, const Json&, const std::string&)> contains =
        [&contains](const Json& in, const Json& out, const std::string& path) {
          if (!in.is_object()) {
            if (in.is_array()) {
              // Sizes must match before the loop indexes out with positions taken from in.
              ASSERT_EQ(in.size(), out.size()) << path;
              for (std::size_t i = 0; i < in.size(); ++i) contains(in[i], out[i], path + "[" + std::to_string(i) + "]");
              return;
            }
            // Times are written in our own layout; their instants are checked by the round trip.
            const bool isTime =
                path.find("expire") != std::string::npos || path.find("created_at") != std::string::npos;
            // Numbers are compared as doubles so that 12 matches 12.0. That is too coarse for the
            // large version id, which a double cannot hold exactly, so the id has its own integer
            // check after the loop.
            if (in.is_number()) {
              EXPECT_EQ(in.get<double>(), out.get<double>()) << path;
            } else if (!isTime) {
              EXPECT_EQ(in, out) << path;
            }
            return;
          }
          // Walks only the keys of the input, so extra keys in the output are never looked at. The
          // check that a key exists must come before out[key], because indexing a const object by
          // an absent key is undefined.
          for (const auto& [key, value] : in.items()) {
            ASSERT_TRUE(out.contains(key)) << path << "." << key;
            contains(value, out[key], path + "." + key);
          }
        };
    contains(json, written, "");
  }
  // Ids stay exact: no pass through a double.
  const auto scene = ComposableType::fromJson(Json::parse(served[0]));
  // 9007199254740993 is 2^53 + 1, the first positive integer a double cannot hold. A detour
  // through one would give 9007199254740992.
  EXPECT_EQ(scene.as<SceneComposableType>()->sceneType.as<BlenderSceneType>()->fromComposableVersionId,
            9007199254740993);
  const auto asset = ComposableType::fromJson(Json::parse(served[1]));
  // One microsecond is the smallest step a source expiry keeps, and it must not vanish when +00:00
  // is rewritten as Z.
  EXPECT_EQ(asset.toJson()["asset_type"]["usdz_src_download_expire"], "2024-05-01T12:00:00.000001Z");
}

// Checks the questions asked of a whole ComposableType: thumbnail address, background colour,
// audio and animations. Scenes and unknown kinds answer them as well, with nothing or false.
TEST(ComposableType, WhatTheAssetViewsShow) {
  // Builds an asset from the fixture after change has edited it. The parameter is a plain function
  // pointer, so only lambdas without captures fit, and an edit cannot refer to locals such as
  // readyProxy.
  const auto asset = [](const char* key, const std::string& prefix, void (*change)(Json&)) {
    Json assetType = assetTypeJson(key, prefix);
    change(assetType);
    return ComposableType::fromJson(Json{{"composable_type_key", "AssetComposableType"}, {"asset_type", assetType}});
  };
  const Json readyProxy{{"status_type", "ReadyProxyStatus"},
                        {"gltf_proxy_checksum", "cA=="},
                        {"gltf_proxy_download_url", "https://cdn.example/p"},
                        {"gltf_proxy_download_expire", "2024-05-01T12:00:00Z"},
                        {"animations", Json::array({Json{{"key", "walk"}, {"frame_count", 120}}})}};
  struct Case {
    const char* what;
    ComposableType type;
    // This and the fields after it are the expected answers. nullopt stands for no thumbnail or no
    // usable colour.
    std::optional<std::string> thumbnail;
    std::optional<QColor> colour;
    bool audio;
    bool animations;
  };
  // Order matters: the fifth row, index 4, is picked out again after the loop for the alpha check,
  // so a new row should go after it.
  const Case cases[] = {
      {"a Blender scene", ComposableType::fromJson(Json::parse(kGeneratingBlenderScene)), std::nullopt, std::nullopt,
       false, false},
      {"an unknown kind", ComposableType::fromJson(Json{{"composable_type_key", "PluginComposableType"}}), std::nullopt,
       std::nullopt, false, false},
      {"an asset of an unknown kind",
       ComposableType::fromJson(
           Json{{"composable_type_key", "AssetComposableType"}, {"asset_type", {{"asset_type_key", "Fbx"}}}}),
       std::nullopt, std::nullopt, false, false},
      {"a bare gltf asset", asset("GltfComposableAssetType", "gltf_src", [](Json&) {}), std::nullopt, std::nullopt,
       false, false},
      // An expired thumbnail address is still handed out; the caller decides.
      {"a usdz asset with thumbnail and colour",
       asset("UsdzComposableAssetType", "usdz_src",
             [](Json& j) {
               j["thumbnail_download_url"] = "https://cdn.example/t.png?X-Amz-Expires=1";
               j["thumbnail_download_expire"] = "2000-01-01T00:00:00Z";
               j["background_hex"] = "#3366CC";
             }),
       "https://cdn.example/t.png?X-Amz-Expires=1", QColor(0x33, 0x66, 0xCC), false, false},
      // A colour text the views cannot read gives no colour rather than an error.
      {"a malformed colour",
       asset("BlenderComposableAssetType", "blend_src", [](Json& j) { j["background_hex"] = "#GG0000"; }), std::nullopt,
       std::nullopt, false, false},
      {"an empty colour", asset("BlendZipComposableAssetType", "blend_zip", [](Json& j) { j["background_hex"] = ""; }),
       std::nullopt, std::nullopt, false, false},
      {"a ready blend generation with audio",
       asset("GltfComposableAssetType", "gltf_src",
             [](Json& j) {
               // Audio needs both a ready blend generation and audio_exists set to true in it. The
               // proxy is still generating, so animations stay false.
               j["blend_gen_status"] = Json::parse(R"({"status_type":"ReadyBlendGenStatus","audio_exists":true,
                   "blend_gen_stats":{"vertices":1,"faces":1,"triangles":1,"objects":1,"memory_in_MiB":1},
                   "asset_performance_stats":{"ram_usage_MiB":1,"vram_usage_MiB":1,"total_render_time_s":1}})");
             }),
       std::nullopt, std::nullopt, true, false},
      {"a ready proxy with an animation",
       asset("GltfComposableAssetType", "gltf_src",
             [](Json& j) {
               j["proxy_status"] = Json{{"status_type", "ReadyProxyStatus"},
                                        {"gltf_proxy_checksum", "cA=="},
                                        {"gltf_proxy_download_url", "u"},
                                        {"gltf_proxy_download_expire", "2024-05-01T12:00:00Z"},
                                        {"animations", Json::array({Json{{"key", "walk"}, {"frame_count", 120}}})}};
             }),
       std::nullopt, std::nullopt, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.type.thumbnailDownloadUrl(), c.thumbnail) << c.what;
    EXPECT_EQ(c.type.backgroundColor(), c.colour) << c.what;
    EXPECT_EQ(c.type.hasAudio(), c.audio) << c.what;
    EXPECT_EQ(c.type.hasAnimations(), c.animations) << c.what;
  }
  // Six hex digits carry no alpha, so the colour must come out fully opaque. Index 4 is the usdz
  // row with #3366CC.
  const auto opaque = cases[4].type.backgroundColor();
  ASSERT_TRUE(opaque);
  EXPECT_EQ(opaque->alpha(), 255);

  // The animation list is the ready proxy's own, not a copy; none before the proxy is ready.
  Json emptyReady = readyProxy;
  // An empty list in a ready proxy separates two answers that look alike: animations() returns a
  // pointer to an empty list, while hasAnimations() is false. Callers must not take a non-null
  // pointer to mean there is something to play.
  emptyReady["animations"] = Json::array();
  Json ready = assetTypeJson("GltfComposableAssetType", "gltf_src");
  ready["proxy_status"] = emptyReady;
  const auto readyAsset = AssetType::fromJson(ready);
  ASSERT_NE(readyAsset.animations(), nullptr);
  EXPECT_TRUE(readyAsset.animations()->empty());
  EXPECT_FALSE(readyAsset.hasAnimations());
  // Compares addresses, not contents, so returning a copy would fail. The pointer is therefore
  // good only as long as readyAsset is.
  EXPECT_EQ(readyAsset.animations(), &readyAsset.as<GltfAssetType>()->proxyStatus.as<ReadyProxyStatus>()->animations);
  // A proxy that is still generating and an unknown asset kind both give a null pointer, so
  // callers have to test it before use.
  EXPECT_EQ(AssetType::fromJson(assetTypeJson("GltfComposableAssetType", "gltf_src")).animations(), nullptr);
  EXPECT_EQ(AssetType::unknown().animations(), nullptr);
}

TEST(ComposableType, ValueOperationsOfTheKinds) {
  const auto gltf = AssetType::fromJson(assetTypeJson("GltfComposableAssetType", "gltf_src"));
  // Starts as a gltf fixture with blend_src keys and then has its discriminator replaced. The
  // values match those of the gltf asset one for one, which leaves the kind as the only
  // difference.
  Json sameFieldsBlender = assetTypeJson("GltfComposableAssetType", "blend_src");
  sameFieldsBlender["asset_type_key"] = "BlenderComposableAssetType";
  const auto blender = AssetType::fromJson(sameFieldsBlender);
  // Two unknown scene kinds with different texts, the second also carrying a resolution. They must
  // still be equal, and the extra key must not be written back.
  const auto sceneA = SceneType::fromJson(Json{{"scene_type_key", "PointCloudSceneType"}});
  const auto sceneB = SceneType::fromJson(Json{{"scene_type_key", "MeshSceneType"}, {"resolution", Json::object()}});
  struct Case {
    const char* what;
    bool equal;
    bool expected;
  };
  // The comparisons run while the table is being built and only their results are stored. The
  // temporary ComposableType behind as<SceneComposableType>() therefore needs to live no longer
  // than its own comparison.
  const Case cases[] = {
      {"gltf and blender assets with the same fields", gltf == blender, false},
      {"unknown scene kinds of different texts", sceneA == sceneB, true},
      {"an unknown scene kind and a Blender one",
       sceneA == ComposableType::fromJson(Json::parse(kGeneratingBlenderScene)).as<SceneComposableType>()->sceneType,
       false},
      {"an asset read twice", gltf == AssetType::fromJson(assetTypeJson("GltfComposableAssetType", "gltf_src")), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.equal, c.expected) << c.what;
  // Follows from the equality above: a hash that took in the kept text would separate two equal
  // values.
  EXPECT_EQ(sceneA.hash(), sceneB.hash());
  EXPECT_EQ(sceneA.toString(), "SceneType.unknown()");
  EXPECT_EQ(sceneB.toString(), "SceneType.unknown()");
  // Equal values need not write the same JSON: this one writes back its own MeshSceneType, and the
  // resolution it arrived with is gone.
  EXPECT_EQ(sceneB.toJson().dump(), R"({"scene_type_key":"MeshSceneType"})");
  EXPECT_EQ(ComposableType::scene(SceneType::unknown()).toString(),
            "ComposableType.scene(sceneType: SceneType.unknown())");
  EXPECT_EQ(BlendGenStatus::generatingBlendGen().toString(), "BlendGenStatus.generatingBlendGen()");
  EXPECT_EQ(BlendSceneStatus::generating().toString(), "BlendSceneStatus.generating()");
  EXPECT_EQ(ProxyStatus::generatingVariants().toString(), "ProxyStatus.generatingVariants()");
  EXPECT_EQ(AssetAnimation({"walk", 120}).toString(), "AssetAnimation(key: walk, frameCount: 120)");
  EXPECT_EQ(gltf.toString().rfind("AssetType.gltf(description: null, backgroundHex: null, animationLabels: null, ", 0),
            0u)
      << gltf.toString();
  // The text form shows signed addresses without their query.
  EXPECT_EQ(gltf.toString().find("Signature"), std::string::npos);

  // Unknown scene kinds dispatch to no handler, or to the fallback.
  EXPECT_EQ(sceneA.mapOrNull([](const StandardSceneType&) { return 1; }, [](const BlenderSceneType&) { return 2; }),
            std::nullopt);
  // The same handlers as above, now with a fallback, which runs because an unknown scene matches
  // neither of them.
  EXPECT_EQ(sceneA.maybeMap([] { return 0; }, [](const StandardSceneType&) { return 1; },
                            [](const BlenderSceneType&) { return 2; }),
            0);
  // An asset's JSON hand-over is its writer's object, the kind text last.
  EXPECT_EQ(blender.toJson().items().begin().key(), "description");
  // Steps back from the end to reach the last key. Both this check and the one above rely on Json
  // keeping insertion order; sorted keys would begin with animation_labels.
  EXPECT_EQ((--blender.toJson().end()).key(), "asset_type_key");
  // An unknown asset kind writes only its discriminator, with none of the nulls that a known kind
  // writes for its absent fields.
  EXPECT_EQ(AssetType::fromJson(Json{{"asset_type_key", "FbxComposableAssetType"}}).toJson().dump(),
            R"({"asset_type_key":"FbxComposableAssetType"})");
}
