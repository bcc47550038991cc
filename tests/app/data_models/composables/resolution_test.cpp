/*
 * Reads resolution trees, composable overrides and value overrides from JSON and checks the
 * values, the JSON written back, the text form, equality and the failure messages. Two helpers
 * build full node JSON, which the tests use as it is or alter key by key. readFailure and rewrite
 * turn a read into a string, so that exact messages and outputs can be compared, while
 * expectRoundTrip takes a value that was already read. Written JSON is compared as text, so key
 * order and number form, such as 1.0 for 1, are part of what the tests hold fixed.
 */
#include <gtest/gtest.h>

#include "app/data_models/composables/resolution.h"
#include "tests/app/data_models/record_checks.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::readFailure;
using testing_records::rewrite;

namespace {

// One body serves the glTF, USDZ and Blender nodes, which take the same keys. Its values are
// uneven on purpose: 3.9 and 48.0 for integer fields, whole numbers for real ones, one time
// without milliseconds and one with 250, and no rotation, scale or labels, so that reading has
// something to normalise.
Json resolutionAssetNodeJson(const char* nodeType, double renderTime) {
  return Json{{"uid", "asset-1"},
              {"tree_identifier", "root/0"},
              {"content_version", 3.9},
              {"name", "Chair"},
              {"translation", {1, 2, 3}},
              {"src_checksum", "1B2M2Y8AsgTpgAmY7PhCfg=="},
              {"src_download_url", "https://cdn.example/src.glb?Signature=s"},
              {"src_download_expire", "2024-03-01T10:00:00Z"},
              {"proxy_checksum", "1B2M2Y8AsgTpgAmY7PhCfg=="},
              {"proxy_download_url", "https://cdn.example/proxy.glb?Signature=p"},
              {"proxy_download_expire", "2024-03-01T11:00:00.250Z"},
              {"animations", Json::array({Json{{"key", "walk"}, {"frame_count", 48.0}}})},
              {"asset_performance_stats",
               {{"ram_usage_MiB", 12}, {"vram_usage_MiB", 4.5}, {"total_render_time_s", renderTime}}},
              {"node_type", nodeType}};
}

// Has no uid, tree identifier or source file, which an asset node does carry. The render time of
// 100 is far above those of the asset nodes, so it would stand out if a sum took it in.
Json resolutionVirtualSceneJson() {
  return Json{{"name", "Room"},
              {"proxy_checksum", "1B2M2Y8AsgTpgAmY7PhCfg=="},
              {"proxy_download_url", "https://cdn.example/room.blend"},
              {"proxy_download_expire", "2024-03-01T11:00:00Z"},
              {"animations", Json::array()},
              {"scene_performance_stats", {{"ram_usage_MiB", 1}, {"vram_usage_MiB", 1}, {"total_render_time_s", 100}}},
              {"node_type", "virtualBlenderScene"}};
}

}  // namespace

// The index is the variant's position in the node type, from 0 for glTF to 6 for unknown, so
// reordering the variants breaks these cases. The discriminator is matched exactly, letter case
// included.
TEST(ResolutionNode, DiscriminatorsChooseTheirVariant) {
  struct Case {
    Json json;
    std::size_t index;
    std::string written;  // "" : a full variant, checked by its round trip
  };
  // Starts from the asset node and takes away its files, animations and stats, so a successful
  // read shows that a composable node requires none of them.
  Json composable = resolutionAssetNodeJson("ComposableResolutionNode", 0);
  for (const char* k : {"src_checksum", "src_download_url", "src_download_expire", "proxy_checksum",
                        "proxy_download_url", "proxy_download_expire", "animations", "asset_performance_stats"}) {
    composable.erase(k);
  }
  // The fraction shows that reading accepts it in a list of integers; what it becomes is not
  // compared here.
  composable["children"] = {1, 2.7};
  const Case cases[] = {
      {resolutionAssetNodeJson("GltfResolutionNode", 1), 0, ""},
      {resolutionAssetNodeJson("UsdzResolutionNode", 1), 1, ""},
      {resolutionAssetNodeJson("BlenderResolutionNode", 1), 2, ""},
      {composable, 3, ""},
      {Json{{"node_type", "virtualRoot"}}, 4, R"({"node_type":"virtualRoot"})"},
      {resolutionVirtualSceneJson(), 5, ""},
      // Other letter case, the API's pascal-case spelling, absent, null: all unknown, other keys dropped.
      {Json{{"node_type", "VirtualRoot"}, {"name", "x"}}, 6, R"({"node_type":"VirtualRoot"})"},
      {Json{{"node_type", "gltfResolutionNode"}}, 6, R"({"node_type":"gltfResolutionNode"})"},
      {Json{{"node_type", "VirtualBlenderScene"}}, 6, R"({"node_type":"VirtualBlenderScene"})"},
      {Json{{"uid", "a"}, {"name", "n"}}, 6, R"({"node_type":"unknown"})"},
      {Json{{"node_type", nullptr}}, 6, R"({"node_type":"unknown"})"},
  };
  for (const auto& c : cases) {
    const ResolutionNode node = ResolutionNode::fromJson(c.json);
    EXPECT_EQ(node.index(), c.index) << c.json.dump();
    // An empty text skips the comparison, since a full variant would need its long JSON spelled
    // out.
    if (!c.written.empty()) {
      EXPECT_EQ(node.toJson().dump(), c.written);
    }
    expectRoundTrip(node);
  }
  // Unknown nodes compare equal whatever type text they hold, though that text is kept for
  // writing: this one writes VirtualRoot and still equals unknown(). The next check shows that a
  // known variant does not.
  EXPECT_EQ(ResolutionNode::fromJson(Json{{"node_type", "VirtualRoot"}}), ResolutionNode::unknown());
  EXPECT_NE(ResolutionNode::fromJson(Json{{"node_type", "virtualRoot"}}), ResolutionNode::unknown());
  EXPECT_EQ(ResolutionNode::virtualRoot().toString(), "ResolutionNode.virtualRoot()");
  // Null or an absent key gives the unknown variant, but a discriminator of another JSON type is a
  // failure.
  EXPECT_EQ(readFailure<ResolutionNode>(Json{{"node_type", 4}}),
            "ResolutionNode node_type: expected string, got integer");
}

// Follows one glTF node from reading to its exact written text, then spoils one key at a time to
// pin the failure messages. In the text 3.9 has become 3, the translation 1 has become 1.0, and
// 10:00:00Z has gained its .000.
TEST(ResolutionNode, AssetNodeReadsWritesAndFails) {
  const ResolutionNode node = ResolutionNode::fromJson(resolutionAssetNodeJson("GltfResolutionNode", 2.5));
  const auto* gltf = node.as<GltfResolutionNode>();
  // as gives null for any other variant, so the test must stop here before the pointer is used.
  ASSERT_NE(gltf, nullptr);
  EXPECT_EQ(gltf->contentVersion, 3);
  EXPECT_EQ(gltf->translation, (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_FALSE(gltf->rotation);
  EXPECT_FALSE(gltf->animationLabels);
  // at throws on an empty list, so a lost animation fails the test instead of reading past the
  // end.
  EXPECT_EQ(gltf->animations.at(0).frameCount, 48);
  // Optionals come back as null, in field order, with the discriminator last.
  EXPECT_EQ(
      node.toJson().dump(),
      R"({"uid":"asset-1","tree_identifier":"root/0","content_version":3,"name":"Chair","translation":[1.0,2.0,3.0],)"
      R"("rotation":null,"scale":null,"src_checksum":"1B2M2Y8AsgTpgAmY7PhCfg==",)"
      R"("src_download_url":"https://cdn.example/src.glb?Signature=s","src_download_expire":"2024-03-01T10:00:00.000Z",)"
      R"("proxy_checksum":"1B2M2Y8AsgTpgAmY7PhCfg==","proxy_download_url":"https://cdn.example/proxy.glb?Signature=p",)"
      R"("proxy_download_expire":"2024-03-01T11:00:00.250Z","animations":[{"key":"walk","frame_count":48}],)"
      R"("animation_labels":null,"selected_animation_key":null,)"
      R"("asset_performance_stats":{"ram_usage_MiB":12.0,"vram_usage_MiB":4.5,"total_render_time_s":2.5},)"
      R"("node_type":"GltfResolutionNode"})");
  // Absent labels differ from an empty list.
  Json labelled = resolutionAssetNodeJson("GltfResolutionNode", 2.5);
  labelled["animation_labels"] = Json::array();
  EXPECT_NE(ResolutionNode::fromJson(labelled), node);
  // This label has a key and no frame count, unlike an entry of animations, and must survive the
  // round trip.
  labelled["animation_labels"] = Json::array({Json{{"key", "walk"}}});
  expectRoundTrip(ResolutionNode::fromJson(labelled));

  struct Case {
    const char* key;
    Json value;  // null with erase=true: the key removed
    bool erase;
    const char* failure;
  };
  // A message gives the path to the bad value: a dot leads into an object and a zero-based index
  // into a list, so the "2" in {1, "2"} is translation[1]. An absent key and a null one have
  // different messages.
  const Case cases[] = {
      {"asset_performance_stats", nullptr, true, "ResolutionNode asset_performance_stats: missing required value"},
      {"animations", nullptr, true, "ResolutionNode animations: missing required value"},
      {"uid", nullptr, false, "ResolutionNode uid: required value is null"},
      {"content_version", "3", false, "ResolutionNode content_version: expected integer, got string"},
      {"translation", Json{{"x", 1}}, false, "ResolutionNode translation: expected list, got object"},
      {"translation", {1, "2"}, false, "ResolutionNode translation[1]: expected number, got string"},
      {"src_download_expire", 5, false, "ResolutionNode src_download_expire: expected string, got integer"},
      {"asset_performance_stats", Json{{"ram_usage_MiB", 1}, {"vram_usage_MiB", 1}}, false,
       "ResolutionNode asset_performance_stats.total_render_time_s: missing required value"},
      {"animations", Json::array({Json{{"key", "walk"}, {"frame_count", "48"}}}), false,
       "ResolutionNode animations[0].frame_count: expected integer, got string"},
  };
  for (const auto& c : cases) {
    // Each case starts from fresh JSON, so exactly one thing is wrong and the message cannot come
    // from an earlier case. The node is USDZ here, yet the messages name ResolutionNode and not
    // the variant.
    Json j = resolutionAssetNodeJson("UsdzResolutionNode", 1);
    if (c.erase) j.erase(c.key);
    else j[c.key] = c.value;
    EXPECT_EQ(readFailure<ResolutionNode>(j), c.failure) << c.key;
  }
  // The virtual scene keeps its stats under a key of its own, which is just as required as the one
  // of the asset nodes.
  Json scene = resolutionVirtualSceneJson();
  scene.erase("scene_performance_stats");
  EXPECT_EQ(readFailure<ResolutionNode>(scene), "ResolutionNode scene_performance_stats: missing required value");
}

TEST(Resolution, ReadsIntegersCutAndSumsAssetRenderTimes) {
  // The sum is 1.5 + 2 + 4 + 1.5 = 9. Counting the virtual scene would give 109, and merging the
  // two equal glTF nodes 7.5. The node of a future type has a number where stats would be an
  // object; it must neither fail the read nor add its 9.
  const Json json{{"scene", {0, 2.0}},
                  {"nodes", Json::array({resolutionAssetNodeJson("GltfResolutionNode", 1.5),
                                         resolutionAssetNodeJson("UsdzResolutionNode", 2),
                                         resolutionAssetNodeJson("BlenderResolutionNode", 4),
                                         resolutionVirtualSceneJson(), Json{{"node_type", "virtualRoot"}},
                                         Json{{"node_type", "FutureResolutionNode"}, {"asset_performance_stats", 9}},
                                         resolutionAssetNodeJson("GltfResolutionNode", 1.5)})}};
  const Resolution r = Resolution::fromJson(json);
  EXPECT_EQ(r.scene, (std::vector<std::int64_t>{0, 2}));
  // Every asset node once, the duplicate too; the virtual scene's own stats are not counted.
  EXPECT_DOUBLE_EQ(r.renderTimeS(), 9.0);
  expectRoundTrip(r);
  // Empty lists are valid and sum to zero, whereas an absent list is a failure, as the next check
  // shows.
  EXPECT_DOUBLE_EQ(Resolution::fromJson(Json{{"scene", Json::array()}, {"nodes", Json::array()}}).renderTimeS(), 0.0);

  EXPECT_EQ(rewrite<Resolution>(R"({"scene":[0]})"), "error nodes: missing required value");
  EXPECT_EQ(rewrite<Resolution>(R"({"scene":{},"nodes":[]})"), "error scene: expected list, got object");
  // A number too large for 64 bits is refused with a message instead of being cut or wrapped.
  EXPECT_EQ(rewrite<Resolution>(R"({"scene":[1e30],"nodes":[]})"), "error scene[0]: integer beyond 64 bits: 1e+30");
  // Fractions are cut toward zero: -1.9 becomes -1, where rounding down would give -2.
  EXPECT_EQ(rewrite<Resolution>(R"({"scene":[-1.9],"nodes":[]})"), R"({"scene":[-1],"nodes":[]})");
  // A failure inside a node is prefixed with its place in the list, so the path reads from the
  // outermost key inward.
  EXPECT_EQ(rewrite<Resolution>(R"({"scene":[0],"nodes":[{"node_type":"ComposableResolutionNode"}]})"),
            "error nodes[0].uid: missing required value");
  // A node in a list starts a new text-form group; the node's own variant prints.
  const Resolution small{{1}, {ResolutionNode::virtualRoot()}};
  EXPECT_EQ(small.toString(), "Resolution(scene: [1], nodes: [ResolutionNode.virtualRoot()])");
}

// Covers the five known overrides and the unknown one, with index as the position in the type.
// Whatever place override_type has on reading, it is written last.
TEST(ComposableOverride, VariantsReadWriteAndCompare) {
  struct Case {
    const char* json;
    std::size_t index;
    const char* written;
  };
  // The scale case has an empty value list, so the number of entries is not checked on reading.
  // The remove case drops the value it was given, and an unknown override keeps its type text but
  // loses its path.
  const Case cases[] = {
      {R"({"override_type":"TranslationComposableOverride","path":"a","value":[1,2,3]})", 0,
       R"({"path":"a","value":[1.0,2.0,3.0],"override_type":"TranslationComposableOverride"})"},
      {R"({"override_type":"RotationComposableOverride","path":"a/b","value":[0,0,0,1]})", 1,
       R"({"path":"a/b","value":[0.0,0.0,0.0,1.0],"override_type":"RotationComposableOverride"})"},
      {R"({"override_type":"ScaleComposableOverride","path":"a","value":[]})", 2,
       R"({"path":"a","value":[],"override_type":"ScaleComposableOverride"})"},
      {R"({"override_type":"RemoveComposableOverride","path":"a","value":[1]})", 3,
       R"({"path":"a","override_type":"RemoveComposableOverride"})"},
      {R"({"override_type":"AnimationSelectionComposableOverride","path":"a","animation_key":"run"})", 4,
       R"({"path":"a","animation_key":"run","override_type":"AnimationSelectionComposableOverride"})"},
      {R"({"override_type":"removeComposableOverride","path":"a"})", 5,
       R"({"override_type":"removeComposableOverride"})"},
      {R"({"path":"a"})", 5, R"({"override_type":"unknown"})"},
  };
  for (const auto& c : cases) {
    const ComposableOverride o = ComposableOverride::fromJson(Json::parse(c.json));
    EXPECT_EQ(o.index(), c.index) << c.json;
    EXPECT_EQ(o.toJson().dump(), c.written) << c.json;
    expectRoundTrip(o);
  }
  const auto read = [](const char* text) { return ComposableOverride::fromJson(Json::parse(text)); };
  EXPECT_EQ(read(R"({"override_type":"TranslationComposableOverride","path":"a","value":[1,2,3]})"),
            ComposableOverride::translation("a", {1.0, 2.0, 3.0}));
  // The same numbers in another order are a different translation, and in the next check the same
  // path and numbers under another variant are unequal too.
  EXPECT_NE(read(R"({"override_type":"TranslationComposableOverride","path":"a","value":[1,3,2]})"),
            ComposableOverride::translation("a", {1.0, 2.0, 3.0}));
  EXPECT_NE(read(R"({"override_type":"ScaleComposableOverride","path":"a","value":[1,2,3]})"),
            ComposableOverride::translation("a", {1.0, 2.0, 3.0}));
  // As with nodes, unknown overrides are equal whatever their type text, even though each writes
  // its own.
  EXPECT_EQ(read(R"({"override_type":"X"})"), read(R"({"override_type":"Y"})"));
  EXPECT_EQ(ComposableOverride::remove("a/b").toString(), "ComposableOverride.remove(path: a/b)");

  EXPECT_EQ(readFailure<ComposableOverride>(Json::parse(R"({"override_type":"RemoveComposableOverride"})")),
            "ComposableOverride path: missing required value");
  EXPECT_EQ(readFailure<ComposableOverride>(
                Json::parse(R"({"override_type":"TranslationComposableOverride","path":"a","value":{"x":1}})")),
            "ComposableOverride value: expected list, got object");
  // The right name wrapped in a list is a failure and does not fall back to unknown.
  EXPECT_EQ(readFailure<ComposableOverride>(Json::parse(R"({"override_type":["RemoveComposableOverride"]})")),
            "ComposableOverride override_type: expected string, got array");
}

// An absent or null sun is read as false and written as false, so the difference is gone after one
// write. An absent intensity stays empty and is written as null, which keeps it apart from 0.
TEST(ComposableValueOverrides, SunDefaultsToOffAndIntensityIsReal) {
  struct Case {
    const char* json;
    std::optional<double> intensity;
    bool sun;
    const char* written;
  };
  const Case cases[] = {
      {R"({})", std::nullopt, false, R"({"hdri_intensity":null,"sun_enabled":false})"},
      {R"({"hdri_intensity":null,"sun_enabled":null})", std::nullopt, false,
       R"({"hdri_intensity":null,"sun_enabled":false})"},
      {R"({"hdri_intensity":1,"sun_enabled":true})", 1.0, true, R"({"hdri_intensity":1.0,"sun_enabled":true})"},
      {R"({"hdri_intensity":-0.0})", 0.0, false, R"({"hdri_intensity":-0.0,"sun_enabled":false})"},
  };
  for (const auto& c : cases) {
    const auto v = ComposableValueOverrides::fromJson(Json::parse(c.json));
    // Comparing doubles treats -0.0 and 0.0 as equal, so the last case passes here with 0.0; the
    // written text below is what shows that the sign is kept.
    EXPECT_EQ(v.hdriIntensity, c.intensity) << c.json;
    EXPECT_EQ(v.sunEnabled, c.sun) << c.json;
    EXPECT_EQ(v.toJson().dump(), c.written) << c.json;
    expectRoundTrip(v);
  }
  // Equal values must hash alike, and -0.0 equals 0.0 although their bits differ, so a hash over
  // the raw bits would break this.
  EXPECT_EQ((ComposableValueOverrides{-0.0, false}).hash(), (ComposableValueOverrides{0.0, false}).hash());
  // Strings are not converted, even when they spell a valid boolean or, as below, a number.
  EXPECT_EQ(rewrite<ComposableValueOverrides>(R"({"sun_enabled":"true"})"),
            "error sun_enabled: expected boolean, got string");
  EXPECT_EQ(rewrite<ComposableValueOverrides>(R"({"hdri_intensity":"1"})"),
            "error hdri_intensity: expected number, got string");
  EXPECT_EQ((ComposableValueOverrides{1.5, true}).toString(),
            "ComposableValueOverrides(hdriIntensity: 1.5, sunEnabled: true)");
}
