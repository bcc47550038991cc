/*
 * Checks how a version's measured render time becomes a credit estimate. Small helpers build the
 * JSON of each kind of asset and scene, `versionOf` parses it, and tables of cases compare
 * `baseRenderTimeS` and `renderTokenEstimate` with worked values. The estimate takes the base time
 * through slope and intercept for each frame, scales it by the factors that apply, divides by
 * `perToken` and rounds up, with the frame count as the lower bound. The remaining tests pin the
 * log lines of those steps and the config keys `RenderTokenEstimateConfig::read` asks for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/data_models/composables/composable_version.h"
#include "app/utils/logging.h"
#include "tests/app/data_models/composables/composable_version_fixtures.h"
#include "tests/support/log_capture.h"

using namespace vorlane;
using namespace vorlane::version_fixtures;

namespace {

// The scene carries no environment scan and its proxy is still generating, so the status passed in
// is the only source of a render time.
Json blenderScene(Json blendSceneStatus) {
  return Json{{"composable_type_key", "SceneComposableType"},
              {"scene_type",
               {{"scene_type_key", "BlenderComposableSceneType"},
                {"blend_scene_status", std::move(blendSceneStatus)},
                {"proxy_status", {{"status_type", "GeneratingVariantsProxyStatus"}}}}}};
}

// `renderTimeS` reaches the JSON only for the ready status. With "TestingBlendSceneStatus" and 40,
// the 40 is dropped and the scene has no stats to read.
Json blendSceneStatus(const char* statusType, double renderTimeS) {
  Json s{{"status_type", statusType},
         {"blend_src_checksum", "1B2M2Y8AsgTpgAmY7PhCfg=="},
         {"blend_src_download_url", "https://cdn.example/s"},
         {"blend_src_download_expire", "2024-05-02T12:00:00Z"},
         {"blend_deltas", Json::array()},
         {"blend_final_checksum", "1B2M2Y8AsgTpgAmY7PhCfg=="}};
  if (std::string(statusType) == "ReadyBlendSceneStatus") {
    // RAM and VRAM are fixed at 1, which is why the stats comparison further down expects {1, 1,
    // 40} for a scene made with 40 s.
    s["scene_performance_stats"] =
        Json{{"ram_usage_MiB", 1}, {"vram_usage_MiB", 1}, {"total_render_time_s", renderTimeS}};
  }
  return s;
}

// One shape serves the glTF, USDZ and Blender nodes, as only `node_type` and the render time
// differ. The uid and tree identifier are the same for every node made here, so a sum over several
// nodes also shows that equal ids are not merged.
Json assetNode(const char* nodeType, double renderTimeS) {
  return Json{
      {"node_type", nodeType},
      {"uid", "a"},
      {"tree_identifier", "0"},
      {"content_version", 1},
      {"name", "n"},
      {"src_checksum", "c"},
      {"src_download_url", "https://cdn.example/s"},
      {"src_download_expire", "2024-05-02T12:00:00Z"},
      {"proxy_checksum", "c"},
      {"proxy_download_url", "https://cdn.example/p"},
      {"proxy_download_expire", "2024-05-02T12:00:00Z"},
      {"animations", Json::array()},
      {"asset_performance_stats", {{"ram_usage_MiB", 0}, {"vram_usage_MiB", 0}, {"total_render_time_s", renderTimeS}}}};
}

// The nodes go into the resolution, while the scene list and the overrides stay empty, so the
// nodes alone decide the render time.
Json standardScene(Json nodes) {
  return Json{{"composable_type_key", "SceneComposableType"},
              {"scene_type",
               {{"scene_type_key", "StandardComposableSceneType"},
                {"resolution", {{"scene", Json::array()}, {"nodes", std::move(nodes)}}},
                {"overrides", Json::array()}}}};
}

// Goes through the real parser, so a row with an unknown kind, status or scene type also shows
// that parsing accepts it without throwing.
ComposableVersion versionOf(Json composableType) {
  return ComposableVersion::fromJson(smallVersion(std::move(composableType)));
}

// With a slope of 1 and no intercept the estimate is simply seconds * frames / `perToken`, which
// keeps the expected credits easy to work out. The multipliers keep their defaults, which act as 1
// in the cases below.
RenderTokenEstimateConfig unitConfig(double perToken, double intercept = 0.0) {
  RenderTokenEstimateConfig c;
  c.slope = 1.0;
  c.intercept = intercept;
  c.perToken = perToken;
  return c;
}

// The version's logger, at every level.
const test::LogCapture::Options kVersionLog{.logger = "ComposableVersion",
                                            .form = test::LogCapture::Form::levelled,
                                            .levels = {{"ComposableVersion", LogLevel::Finest}}};

}  // namespace

// The base time is the measured total of one render, before any frame count or factor. Kinds and
// statuses without a measurement must give 0 rather than fail.
TEST(RenderTokenEstimate, BaseRenderTimeOfEachKind) {
  struct Case {
    const char* what;
    Json composableType;
    double base;
  };
  // Standard scenes add up their asset nodes: 10 + 5 = 15, and 0.5 + 0.25 = 0.75. The virtual root
  // and the spot light carry no stats and add nothing. The second row is also used by index after
  // the loop.
  const Case cases[] = {
      {"ready asset", assetComposableType(gltfAssetType(readyBlendGen(25))), 25},
      {"generating asset", assetComposableType(gltfAssetType(Json{{"status_type", "GeneratingBlendGenStatus"}})), 0},
      {"asset of unknown status", assetComposableType(gltfAssetType(Json{{"status_type", "QueuedBlendGenStatus"}})), 0},
      {"unknown asset kind", assetComposableType(Json{{"asset_type_key", "FbxComposableAssetType"}}), 0},
      {"ready Blender scene", blenderScene(blendSceneStatus("ReadyBlendSceneStatus", 40)), 40},
      {"testing Blender scene", blenderScene(blendSceneStatus("TestingBlendSceneStatus", 40)), 0},
      {"standard scene",
       standardScene(Json::array({assetNode("GltfResolutionNode", 10), assetNode("UsdzResolutionNode", 5),
                                  Json{{"node_type", "virtualRoot"}}})),
       15},
      {"standard scene, every asset node",
       standardScene(Json::array({assetNode("BlenderResolutionNode", 0.5), assetNode("GltfResolutionNode", 0.25),
                                  Json{{"node_type", "SpotLightResolutionNode"}}})),
       0.75},
      {"standard scene without nodes", standardScene(Json::array()), 0},
      {"unknown scene kind",
       Json{{"composable_type_key", "SceneComposableType"}, {"scene_type", {{"scene_type_key", "X"}}}}, 0},
      {"unknown kind", Json{{"composable_type_key", "PluginComposableType"}}, 0},
  };
  // Exact comparison of doubles works here because the times used, 0.5 and 0.25 included, have
  // exact binary forms, and so do their sums.
  for (const auto& c : cases) EXPECT_EQ(versionOf(c.composableType).baseRenderTimeS(), c.base) << c.what;

  // The measured stats of a kind, all zero where none is known.
  EXPECT_EQ(versionOf(blenderScene(blendSceneStatus("ReadyBlendSceneStatus", 40))).composableType.performanceStats(),
            (ComposableAssetPerformanceStats{1, 1, 40}));
  // Index 1 is the "generating asset" row. A row inserted ahead of it would silently change what
  // this line checks.
  EXPECT_EQ(versionOf(cases[1].composableType).composableType.performanceStats(), ComposableAssetPerformanceStats{});
}

// Follows the estimate from base time to whole credits, including the inputs for which it must
// return nothing.
TEST(RenderTokenEstimate, CreditsFromTheLinearModel) {
  const auto asset25 = versionOf(assetComposableType(gltfAssetType(readyBlendGen(25))));
  const auto generating =
      versionOf(assetComposableType(gltfAssetType(Json{{"status_type", "GeneratingBlendGenStatus"}})));
  const auto testingScene = versionOf(blenderScene(blendSceneStatus("TestingBlendSceneStatus", 40)));
  // The 720 and PNG factors of 100 are bait for the unknown choices. If those fell back to either
  // one, 25 s would cost 250 credits instead of 3.
  RenderTokenEstimateConfig scaled = unitConfig(10);
  scaled.stillMultiplier = 2;
  scaled.resolution4kMultiplier = 3;
  scaled.openExrMultilayerMultiplier = 0.5;
  scaled.resolution720Multiplier = 100;
  scaled.pngMultiplier = 100;
  const auto png = RendererFrameFileFormat::png();
  const auto hd = RendererResolutionKey::renderResolution720();

  struct Case {
    const char* what;
    // A reference, so the three versions above must outlive the table. A temporary put straight
    // into a row would not be a reliable substitute for a named version.
    const ComposableVersion& version;
    std::int64_t frames;
    bool still;
    RenderTokenEstimateConfig config;
    RendererResolutionKey resolution;
    RendererFrameFileFormat format;
    // Empty means that no estimate could be made, which is different from a small or zero cost.
    std::optional<std::int64_t> credits;
  };
  // The first row is 25 * 3 = 75 s, and 75 / 10 = 7.5 rounds up to 8. The intercept counts once
  // per frame: 20 * 2 = 40 s, and 40 / 3 = 13.3 gives 14, where a single intercept would give 7. A
  // negative total, (25 - 100) * 4 = -300 s, is raised to the 4 frames. That lower bound does not
  // rescue a quotient out of range, so the last row, about -2.5e301, has no estimate.
  const Case cases[] = {
      {"75 s at 10 s a credit", asset25, 3, false, unitConfig(10), hd, png, 8},
      {"a whole quotient is not raised", asset25, 3, false, unitConfig(25), hd, png, 3},
      {"never fewer credits than frames", generating, 1, true, unitConfig(10), hd, png, 1},
      {"a negative estimate costs the frames", asset25, 4, false, unitConfig(10, -100), hd, png, 4},
      {"no measured time: the intercept alone", generating, 2, false, unitConfig(3, 20), hd, png, 14},
      {"a testing Blender scene has no measured time", testingScene, 2, false, unitConfig(3, 20), hd, png, 14},
      // 25 * 2 still * 3 (4K) * 0.5 (multi-layer) = 75 -> 7.5 -> 8
      {"still, 4K, multi-layer", asset25, 1, true, scaled, RendererResolutionKey::renderResolution4k(),
       RendererFrameFileFormat::openExrMultiplayer(), 8},
      // Unknown choices scale by 1; the still factor only applies to stills.
      {"unknown choices", asset25, 1, false, scaled, RendererResolutionKey::unknown(),
       RendererFrameFileFormat::unknown(), 3},
      // No time per credit yet, or a quotient no integer holds: no estimate, no exception.
      {"zero time per credit", asset25, 3, false, unitConfig(0), hd, png, std::nullopt},
      {"negative time per credit", asset25, 3, false, unitConfig(-5), hd, png, std::nullopt},
      {"NaN time per credit", asset25, 3, false, unitConfig(std::nan("")), hd, png, std::nullopt},
      {"beyond 64 bits", asset25, 3, false, unitConfig(1e-300), hd, png, std::nullopt},
      {"infinite intercept", asset25, 3, false, unitConfig(1, std::numeric_limits<double>::infinity()), hd, png,
       std::nullopt},
      {"NaN slope", asset25, 3, false,
       [] {
         // `perToken` stays at a valid 1, so the check on the time per credit cannot be what
         // rejects this row. The NaN has to be caught in the result itself.
         auto c = unitConfig(1);
         c.slope = std::nan("");
         return c;
       }(),
       hd, png, std::nullopt},
      {"just inside 64 bits", asset25, 1, false, unitConfig(25.0 / 4611686018427387904.0), hd, png,
       4611686018427387904},
      {"negative beyond 64 bits", asset25, 1, false, unitConfig(1e-300, -50), hd, png, std::nullopt},
  };
  for (const auto& c : cases) {
    // The call takes the format before the still flag and the resolution last, unlike the order of
    // the fields in `Case`.
    EXPECT_EQ(c.version.renderTokenEstimate(c.frames, c.format, c.still, c.config, c.resolution), c.credits) << c.what;
  }
}

// Pins the exact text, level and order of the log lines, so rewording a message or moving a step
// in the estimate means updating this test.
TEST(RenderTokenEstimate, LogsEachStepAndWhyThereIsNoEstimate) {
  const auto asset25 = versionOf(assetComposableType(gltfAssetType(readyBlendGen(25))));
  {
    // Opened after the version is parsed, and anew in each block, so the lines compared belong to
    // a single estimate.
    const test::LogCapture log(kVersionLog);
    RenderTokenEstimateConfig c = unitConfig(10);
    c.stillMultiplier = 2;
    EXPECT_EQ(asset25.renderTokenEstimate(1, RendererFrameFileFormat::openExr(), true, c,
                                          RendererResolutionKey::renderResolution1080()),
              5);
    // The still factor doubles 25 to 50, and 50 / 10 gives the 5 credits. The resolution and
    // format steps are logged even though their factors leave the value unchanged.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "INFO slope: 1.0 intercept: 0.0 renderTimePerToken: 10.0 frameCount: 1 25.0",
                               "FINER render_time_estimate: 25.0",
                               "FINER render_time_estimate (after still multiplier): 50.0",
                               "FINER render_time_estimate (after resolution multiplier): 50.0",
                               "FINER render_time_estimate (after frame file format multiplier): 50.0",
                           }));
  }
  {
    const test::LogCapture log(kVersionLog);
    EXPECT_EQ(asset25.renderTokenEstimate(3, RendererFrameFileFormat::png(), false, unitConfig(0),
                                          RendererResolutionKey::renderResolution720()),
              std::nullopt);
    // Stops the test here if nothing was logged, since `back()` on an empty vector is undefined.
    ASSERT_FALSE(log.lines().empty());
    // The warning is the fifth line, after the four step lines, so `perToken` is checked only once
    // the time has been worked out and logged.
    EXPECT_EQ(log.lines().back(), "WARNING no render estimate: renderTimePerToken 0.0 is not positive");
    // Not a still: no still line.
    EXPECT_EQ(log.lines().size(), 5u);
  }
  {
    const test::LogCapture log(kVersionLog);
    EXPECT_EQ(asset25.renderTokenEstimate(3, RendererFrameFileFormat::png(), false, unitConfig(1e-300),
                                          RendererResolutionKey::renderResolution720()),
              std::nullopt);
    // The message shows the quotient that did not fit: 25 * 3 = 75, and 75 / 1e-300 = 7.5e301, far
    // above the 64-bit limit of about 9.2e18.
    EXPECT_EQ(log.lines().back(), "WARNING no render estimate: 7.5e+301 credits is out of range");
  }
}

// A key that does not apply must not even be asked for. Non-stills skip the still factor, and
// unknown resolutions or formats have no key at all.
TEST(RenderTokenEstimate, ReadsOnlyTheKeysThatApply) {
  struct Case {
    bool still;
    RendererResolutionKey resolution;
    RendererFrameFileFormat format;
    std::vector<std::string> keys;
  };
  const std::vector<std::string> common{"render_time_estimate_slope", "render_time_estimate_intercept",
                                        "render_time_per_token"};
  // Appends to a copy, so `common` is unchanged for the next row. The order matters, because the
  // keys are later compared as a sequence.
  const auto with = [&common](std::vector<std::string> more) {
    auto keys = common;
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  const Case cases[] = {
      {true, RendererResolutionKey::renderResolution720(), RendererFrameFileFormat::png(),
       with({"render_time_still_multiplier", "render_resolution_720_multiplier",
             "render_frame_file_format_png_multiplier"})},
      {false, RendererResolutionKey::renderResolution1080(), RendererFrameFileFormat::openExr(),
       with({"render_resolution_1080_multiplier", "render_frame_file_format_open_exr_multiplier"})},
      {false, RendererResolutionKey::renderResolution2k(), RendererFrameFileFormat::openExrMultiplayer(),
       with({"render_resolution_2k_multiplier", "render_frame_file_format_open_exr_multilayer_multiplier"})},
      {false, RendererResolutionKey::renderResolution4k(), RendererFrameFileFormat::unknown(),
       with({"render_resolution_4k_multiplier"})},
      {true, RendererResolutionKey::unknown(), RendererFrameFileFormat::unknown(),
       with({"render_time_still_multiplier"})},
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    const auto config = RenderTokenEstimateConfig::read(
        [&](std::string_view key) {
          asked.emplace_back(key);
          // Answers with the number of keys asked so far, so each value tells its position: slope
          // gets 1, intercept 2 and `perToken` 3.
          return static_cast<double>(asked.size());
        },
        c.still, c.resolution, c.format);
    EXPECT_EQ(asked, c.keys);
    EXPECT_EQ(config.slope, 1.0);
    EXPECT_EQ(config.perToken, 3.0);
    // The factor read is the one the estimate uses.
    if (c.keys.size() > 3 && c.keys.back().find("format") != std::string::npos) {
      // The format key is read last, so its value equals the key count. For the still PNG row at
      // 720 that is the sixth key, hence 6.
      EXPECT_EQ(config.frameFileFormatMultiplier(c.format), static_cast<double>(c.keys.size()));
    } else {
      // No format key was read, so the factor must stay neutral.
      EXPECT_EQ(config.frameFileFormatMultiplier(c.format), 1.0);
    }
  }
}
