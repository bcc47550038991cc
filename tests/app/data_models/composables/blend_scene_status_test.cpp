/*
 * Checks the status records of a blend scene, a blend generation and a proxy, then environment
 * scans and animations, by reading JSON and comparing what is written back. Many cases are table
 * rows run through rewrite, which yields either the written text or a line starting with "error"
 * and the path of the failing field. A status takes its variant from status_type, and text that
 * matches no variant is kept and written again. Key order in the expected text matters, because
 * the records write their fields in a fixed order with the discriminator last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/data_models/composables/blend_scene_status.h"
#include "tests/app/data_models/record_checks.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::readFailure;
using testing_records::rewrite;

namespace {

// Fields without the outer braces, in the order the records write them, so the input can double as
// the expected output. The empty blend_deltas list is also the spot where the deltas part puts its
// entries.
const char* const kBlendBuildFields =
    R"("blend_src_checksum":"c3JjCg==","blend_src_download_url":"https://cdn.example/src?Signature=s",)"
    R"("blend_src_download_expire":"2024-05-01T12:00:00.000Z","blend_deltas":[],"blend_final_checksum":"ZmluCg==")";
// The reals have a decimal point because they are written with one: 2 would come back as 2.0 and
// no longer match the parsed input.
const char* const kPerformanceStats = R"({"ram_usage_MiB":1.5,"vram_usage_MiB":2.0,"total_render_time_s":30.0})";

// Puts extra between the build fields and status_type, so extra must be empty or begin with a
// comma; status_type comes last, as the records write it.
std::string blendStatusJson(const char* statusType, const std::string& extra = {}) {
  return std::string("{") + kBlendBuildFields + extra + R"(,"status_type":")" + statusType + "\"}";
}

}  // namespace

TEST(BlendSceneStatus, ReadsEachVariantAndWritesItBack) {
  struct Case {
    std::string json;
    std::string written;  // empty: the input itself
  };
  const std::string ready =
      blendStatusJson("ReadyBlendSceneStatus", std::string(R"(,"scene_performance_stats":)") + kPerformanceStats);
  // A variant keeps just its own fields: Generating drops blend_deltas, and the lower-case
  // readyBlendSceneStatus is unknown, so it needs no payload and keeps its text alone. A record
  // without status_type is written as unknown.
  const Case cases[] = {
      {R"({"status_type":"GeneratingBlendSceneStatus"})", {}},
      {R"({"status_type":"GeneratingBlendSceneStatus","blend_deltas":[]})",
       R"({"status_type":"GeneratingBlendSceneStatus"})"},
      {R"({})", R"({"status_type":"unknown"})"},
      {R"({"status_type":"readyBlendSceneStatus","blend_deltas":[]})", R"({"status_type":"readyBlendSceneStatus"})"},
      {blendStatusJson("TestingBlendSceneStatus"), {}},
      {ready, {}},
      // Testing takes no performance stats and writes none.
      {blendStatusJson("TestingBlendSceneStatus", std::string(R"(,"scene_performance_stats":)") + kPerformanceStats),
       blendStatusJson("TestingBlendSceneStatus")},
      {blendStatusJson("ReadyBlendSceneStatus"), "error scene_performance_stats: missing required value"},
      {blendStatusJson("ReadyBlendSceneStatus", R"(,"scene_performance_stats":{"ram_usage_MiB":1,"vram_usage_MiB":2})"),
       "error scene_performance_stats.total_render_time_s: missing required value"},
      {R"({"status_type":"TestingBlendSceneStatus","blend_src_checksum":"c3JjCg=="})",
       "error blend_src_download_url: missing required value"},
      {R"({"status_type":["TestingBlendSceneStatus"]})", "error status_type: expected string, got array"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rewrite<BlendSceneStatus>(c.json), c.written.empty() ? Json::parse(c.json).dump() : c.written) << c.json;
  }

  // Deltas in order, each named by its index when it fails.
  const std::string deltas =
      R"([{"delta_checksum":"ZDEK","delta_download_url":"https://cdn.example/d1","delta_download_expire":"2024-05-01T12:00:00.000Z"},)"
      R"({"delta_checksum":"ZDIK","delta_download_url":"https://cdn.example/d2","delta_download_expire":"2024-05-01T12:00:01.500Z"}])";
  std::string withDeltas = blendStatusJson("TestingBlendSceneStatus");
  // Replaces the first [] in the text, which is the blend_deltas list; another empty list placed
  // before it in kBlendBuildFields would be filled instead.
  withDeltas.replace(withDeltas.find("[]"), 2, deltas);
  const auto status = BlendSceneStatus::fromJson(Json::parse(withDeltas));
  ASSERT_TRUE(status.is<TestingBlendSceneStatus>());
  const auto& testing = *status.as<TestingBlendSceneStatus>();
  ASSERT_EQ(testing.blendDeltas.size(), 2u);
  EXPECT_EQ(testing.blendDeltas[1].deltaChecksum, "ZDIK");
  expectRoundTrip(status);
  std::string badDelta = withDeltas;
  // The 26 characters are the 24 of the timestamp and its two quotes. Only the second delta has
  // the time 12:00:01.500Z, so the failure must carry index 1.
  badDelta.replace(badDelta.find("\"2024-05-01T12:00:01.500Z\""), 26, "\"yesterday\"");
  // Compares the first 44 characters, which are the error prefix, the path and the colon; the
  // reason that follows is left open.
  EXPECT_EQ(rewrite<BlendSceneStatus>(badDelta).substr(0, 44), "error blend_deltas[1].delta_download_expire:");

  EXPECT_EQ(BlendSceneStatus::generating().toString(), "BlendSceneStatus.generating()");
  EXPECT_EQ(status.toString().substr(0, 64), "BlendSceneStatus.testing(blendSrcChecksum: c3JjCg==, blendSrcDow");
  // Addresses print without their signed query.
  EXPECT_EQ(status.toString().find("Signature"), std::string::npos) << status.toString();
  // The address up to the question mark must stay, so an address hidden as a whole would fail
  // here.
  EXPECT_NE(status.toString().find("blendSrcDownloadUrl: https://cdn.example/src?"), std::string::npos);
}

TEST(BlendGenAndProxyStatus, ReadValuesAndRequiredPayloads) {
  struct Case {
    const char* json;
    const char* written;
  };
  // In the second row 3.9 becomes 3 and -2.7 becomes -2, while memory_in_MiB, a real, turns 512
  // into 512.0 and -0.0 keeps its sign. 1e30 is beyond a signed 64-bit integer, about 9.2e18, and
  // is refused rather than cut. Where both stats records are absent, the failure names
  // blend_gen_stats, the first in writing order.
  const Case genCases[] = {
      {R"({"status_type":"GeneratingBlendGenStatus"})", R"({"status_type":"GeneratingBlendGenStatus"})"},
      // Integers cut toward zero; reals stay reals.
      {R"({"status_type":"ReadyBlendGenStatus","audio_exists":true,
          "blend_gen_stats":{"vertices":10.0,"faces":3.9,"triangles":-2.7,"objects":1,"memory_in_MiB":512},
          "asset_performance_stats":{"ram_usage_MiB":1,"vram_usage_MiB":-0.0,"total_render_time_s":0.5}})",
       R"({"blend_gen_stats":{"vertices":10,"faces":3,"triangles":-2,"objects":1,"memory_in_MiB":512.0},"asset_performance_stats":{"ram_usage_MiB":1.0,"vram_usage_MiB":-0.0,"total_render_time_s":0.5},"audio_exists":true,"status_type":"ReadyBlendGenStatus"})"},
      {R"({"status_type":"ReadyBlendGenStatus","audio_exists":"true",
          "blend_gen_stats":{"vertices":1,"faces":1,"triangles":1,"objects":1,"memory_in_MiB":1},
          "asset_performance_stats":{"ram_usage_MiB":1,"vram_usage_MiB":1,"total_render_time_s":1}})",
       "error audio_exists: expected boolean, got string"},
      {R"({"status_type":"ReadyBlendGenStatus","audio_exists":false,
          "blend_gen_stats":{"vertices":1e30,"faces":1,"triangles":1,"objects":1,"memory_in_MiB":1},
          "asset_performance_stats":{"ram_usage_MiB":1,"vram_usage_MiB":1,"total_render_time_s":1}})",
       "error blend_gen_stats.vertices: integer beyond 64 bits: 1e+30"},
      {R"({"status_type":"ReadyBlendGenStatus","audio_exists":false})",
       "error blend_gen_stats: missing required value"},
      {R"({"status_type":"SomethingBlendGenStatus","audio_exists":false})",
       R"({"status_type":"SomethingBlendGenStatus"})"},
  };
  for (const auto& c : genCases) EXPECT_EQ(rewrite<BlendGenStatus>(c.json), c.written) << c.json;

  // viewer_variant may be left out and is then written as null, but animations must be present,
  // even if empty. Times without a fraction come back with milliseconds, 12:00:00Z as
  // 12:00:00.000Z, and a failure inside the list carries the entry's index.
  const Case proxyCases[] = {
      {R"({"status_type":"GeneratingVariantsProxyStatus"})", R"({"status_type":"GeneratingVariantsProxyStatus"})"},
      {R"({"status_type":"ReadyProxyStatus","gltf_proxy_checksum":"cA==","gltf_proxy_download_url":"u",
          "gltf_proxy_download_expire":"2024-05-01T12:00:00Z","animations":[{"key":"walk","frame_count":48.0}]})",
       R"({"gltf_proxy_checksum":"cA==","gltf_proxy_download_url":"u","gltf_proxy_download_expire":"2024-05-01T12:00:00.000Z","animations":[{"key":"walk","frame_count":48}],"viewer_variant":null,"status_type":"ReadyProxyStatus"})"},
      {R"({"status_type":"ReadyProxyStatus","gltf_proxy_checksum":"cA==","gltf_proxy_download_url":"u",
          "gltf_proxy_download_expire":"2024-05-01T12:00:00Z","animations":[],
          "viewer_variant":{"variant_checksum":"dg==","variant_download_url":"v","variant_download_expire":"2024-05-02T00:00:00.000Z"}})",
       R"({"gltf_proxy_checksum":"cA==","gltf_proxy_download_url":"u","gltf_proxy_download_expire":"2024-05-01T12:00:00.000Z","animations":[],"viewer_variant":{"variant_checksum":"dg==","variant_download_url":"v","variant_download_expire":"2024-05-02T00:00:00.000Z"},"status_type":"ReadyProxyStatus"})"},
      {R"({"status_type":"ReadyProxyStatus","gltf_proxy_checksum":"cA==","gltf_proxy_download_url":"u",
          "gltf_proxy_download_expire":"2024-05-01T12:00:00Z"})",
       "error animations: missing required value"},
      {R"({"status_type":"ReadyProxyStatus","gltf_proxy_checksum":"cA==","gltf_proxy_download_url":"u",
          "gltf_proxy_download_expire":"2024-05-01T12:00:00Z","animations":{"key":"walk","frame_count":1}})",
       "error animations: expected list, got object"},
      {R"({"status_type":"ReadyProxyStatus","gltf_proxy_checksum":"cA==","gltf_proxy_download_url":"u",
          "gltf_proxy_download_expire":"2024-05-01T12:00:00Z","animations":[{"key":"walk"}]})",
       "error animations[0].frame_count: missing required value"},
  };
  for (const auto& c : proxyCases) EXPECT_EQ(rewrite<ProxyStatus>(c.json), c.written) << c.json;

  // Unknown statuses are equal whatever text they keep, and write their own.
  const auto a = ProxyStatus::fromJson(Json::parse(R"({"status_type":"A"})"));
  const auto b = ProxyStatus::fromJson(Json::parse(R"({"status_type":"B"})"));
  EXPECT_EQ(a, b);
  // Equality and hash have to ignore the text together, or two equal statuses could land in
  // different buckets of a hash table.
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_EQ(a.toJson().dump(), R"({"status_type":"A"})");
  EXPECT_EQ(a.toString(), "ProxyStatus.unknown()");
  EXPECT_EQ(ProxyStatus::generatingVariants().toString(), "ProxyStatus.generatingVariants()");
}

TEST(BlendGenAndProxyStatus, ZeroAndNegativeZeroAreEqualAndHashAlike) {
  const auto stats = [](double v) { return ComposableAssetPerformanceStats{v, 1.0, 2.0}; };
  // IEEE doubles compare 0.0 and -0.0 as equal although their bits differ, so a hash taken
  // straight from the bits would break the rule that equal records hash alike.
  EXPECT_EQ(stats(0.0), stats(-0.0));
  EXPECT_EQ(stats(0.0).hash(), stats(-0.0).hash());
  // Equality has no tolerance: a value as small as 1e-300 still differs from zero.
  EXPECT_NE(stats(0.0), stats(1e-300));
  EXPECT_EQ(stats(100000.0).toString(),
            "ComposableAssetPerformanceStats(ramUsageMiB: 100000.0, vramUsageMiB: 1.0, totalRenderTimeS: 2.0)");
}

TEST(ComposableEnvironmentScan, OptionalWorldMapAndPaths) {
  const Json required = Json::parse(R"({"uid":"scan-1","created_at":"2024-05-01T12:00:00.000Z",
      "mesh_checksum":"1B2M2Y8AsgTpgAmY7PhCfg==","mesh_download_url":"https://cdn.example/m?Signature=x",
      "mesh_download_expire":"2024-05-02T12:00:00.000Z"})");
  const auto scan = ComposableEnvironmentScan::fromJson(required);
  // An absent world map reads as four empty optionals and is written as four nulls, so the keys
  // are there either way.
  EXPECT_FALSE(scan.arWorldMapChecksum || scan.arWorldMapDownloadUrl || scan.arWorldMapDownloadExpire ||
               scan.arWorldMapYOffset);
  EXPECT_EQ(
      scan.toJson().dump(),
      R"({"uid":"scan-1","created_at":"2024-05-01T12:00:00.000Z","mesh_checksum":"1B2M2Y8AsgTpgAmY7PhCfg==",)"
      R"("mesh_download_url":"https://cdn.example/m?Signature=x","mesh_download_expire":"2024-05-02T12:00:00.000Z",)"
      R"("ar_world_map_checksum":null,"ar_world_map_download_url":null,"ar_world_map_download_expire":null,)"
      R"("ar_world_map_y_offset":null})");
  Json full = required;
  full["ar_world_map_checksum"] = "YXI=";
  full["ar_world_map_download_url"] = "https://cdn.example/ar";
  full["ar_world_map_download_expire"] = "2024-05-02T12:00:00Z";
  full["ar_world_map_y_offset"] = -1;
  const auto withMap = ComposableEnvironmentScan::fromJson(full);
  EXPECT_EQ(withMap.arWorldMapYOffset, -1.0);
  EXPECT_NE(withMap, scan);
  expectRoundTrip(withMap);
  expectRoundTrip(scan);

  for (const char* key : {"uid", "created_at", "mesh_checksum", "mesh_download_url", "mesh_download_expire"}) {
    Json missing = required;
    missing.erase(key);
    EXPECT_EQ(readFailure<ComposableEnvironmentScan>(missing),
              std::string("ComposableEnvironmentScan ") + key + ": missing required value");
  }
  // Optional does not mean lenient: a value of the wrong type fails the record instead of reading
  // as absent, even when the text looks like a number.
  full["ar_world_map_y_offset"] = "1.5";
  EXPECT_EQ(readFailure<ComposableEnvironmentScan>(full),
            "ComposableEnvironmentScan ar_world_map_y_offset: expected number, got string");

  // The MD5 of nothing, in hexadecimal.
  EXPECT_EQ(scan.blendScenePath("/scenes/s1"),
            "/scenes/s1/environment_captures/d41d8cd98f00b204e9800998ecf8427e[Vorlane].glb");
  EXPECT_EQ(scan.depsPath("/deps/"), "/deps/d41d8cd98f00b204e9800998ecf8427e[Vorlane].glb");
}

TEST(AssetAnimation, KeysFrameCountsAndLabels) {
  struct Case {
    const char* json;
    const char* written;
  };
  // Unknown keys are dropped and 48.0 is taken as the integer 48, but text is not converted. A
  // null key is reported apart from a missing one.
  const Case animations[] = {
      {R"({"key":"walk","frame_count":48.0})", R"({"key":"walk","frame_count":48})"},
      {R"({"frame_count":48,"key":"walk","extra":1})", R"({"key":"walk","frame_count":48})"},
      {R"({"key":"walk","frame_count":"48"})", "error frame_count: expected integer, got string"},
      {R"({"key":null,"frame_count":1})", "error key: required value is null"},
  };
  for (const auto& c : animations) EXPECT_EQ(rewrite<AssetAnimation>(c.json), c.written) << c.json;
  const Case labels[] = {
      {R"({"key":"walk"})", R"({"key":"walk","label":null})"},
      {R"({"key":"walk","label":"Walk"})", R"({"key":"walk","label":"Walk"})"},
      {R"({"key":"walk","label":3})", "error label: expected string, got integer"},
      {R"({"label":"Walk"})", "error key: missing required value"},
  };
  for (const auto& c : labels) EXPECT_EQ(rewrite<AssetAnimationLabel>(c.json), c.written) << c.json;
  EXPECT_EQ((AssetAnimationLabel{"walk", std::nullopt}).toString(), "AssetAnimationLabel(key: walk, label: null)");
}

namespace {

// Each known text chooses its alternative; other letter case, absence and null give unknown; a
// discriminator of another type fails.
template <class U>
void expectStatusDiscriminators(const std::vector<std::string>& knownTexts) {
  // The position in knownTexts is compared with the variant's index, so callers must list the
  // texts in the order of the alternatives.
  for (std::size_t i = 0; i < knownTexts.size(); ++i) {
    Json json = Json::object();
    json["status_type"] = knownTexts[i];
    // fromJson gets the discriminator alone. A variant without a payload reads and shows its
    // index; one with a payload throws, and the missing value shows that the text was matched,
    // since an unknown text would have been read without complaint.
    try {
      EXPECT_EQ(U::fromJson(json).index(), i) << knownTexts[i];
    } catch (const JsonReadError&) {
      // Alternatives with a payload need it: the text chose them.
      EXPECT_NE(testing_records::readFailure<U>(json).find("missing required value"), std::string::npos);
    }
    std::string lower = knownTexts[i];
    // Shifts an ASCII capital to its small letter, G to g; a text starting with anything else
    // would turn into some other character.
    lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
    json["status_type"] = lower;
    // Reading succeeds here even for variants that need a payload, because the changed text no
    // longer selects them.
    EXPECT_EQ(U::fromJson(json).toJson().dump(), "{\"status_type\":\"" + lower + "\"}");
  }
  const std::size_t unknown = U::kAlternatives - 1;
  EXPECT_EQ(U::fromJson(Json::object()).index(), unknown);
  EXPECT_EQ(U::fromJson(Json::parse(R"({"status_type":null})")).toJson().dump(), R"({"status_type":"unknown"})");
  for (const char* other : {R"({"status_type":1})", R"({"status_type":false})", R"({"status_type":{}})"}) {
    // A find result of 0 means the message starts with this text; the name of the type that was
    // found follows and is not compared.
    EXPECT_EQ(testing_records::readFailure<U>(Json::parse(other))
                  .find(std::string(U::kName) + " status_type: expected string"),
              0u)
        << other;
  }
}

}  // namespace

TEST(BlendGenAndProxyStatus, DiscriminatorTables) {
  expectStatusDiscriminators<BlendSceneStatus>(
      {"GeneratingBlendSceneStatus", "TestingBlendSceneStatus", "ReadyBlendSceneStatus"});
  expectStatusDiscriminators<BlendGenStatus>({"GeneratingBlendGenStatus", "ReadyBlendGenStatus"});
  expectStatusDiscriminators<ProxyStatus>({"GeneratingVariantsProxyStatus", "ReadyProxyStatus"});
}
