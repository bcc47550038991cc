/*
 * Prices one render in whole credits from three inputs: the measured time in the version record,
 * the request's render type and settings, and the coefficients in the state's remote
 * configuration. The helpers turn absent or wrongly typed JSON members into neutral values (empty
 * text, an empty object, 0), which lets renderCredits chain lookups without checking each level.
 * Coefficients are looked up on every call, so a changed entry counts from the next price on.
 * Nothing here writes to the state.
 */
#include "tools/fake_cloud/render_pricing.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vorlane::fake_cloud {

namespace render_pricing {
namespace {

// A configuration entry as a number: its text parsed, 0 when missing or not a number.
double entry(const CloudState& state, const std::string& key) {
  const Json value = state.remoteConfigEntries.value(key, Json());
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return 0.0;
  try {
    // std::stod takes the leading number and ignores the rest, so "1.5x" gives 1.5; text without a
    // number, or one out of range, throws and ends as 0.
    return std::stod(value.get<std::string>());
  } catch (const std::exception&) {
    return 0.0;
  }
}

// A member's text, empty when it is absent or no text (a request may send anything).
std::string textAt(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An absent member becomes an empty object, so calls can be nested: a missing "asset_type" simply
// yields an empty status one level down. The result is a copy.
Json objectAt(const Json& object, const char* key) {
  if (!object.is_object()) return Json::object();
  const auto it = object.find(key);
  return it != object.end() && it->is_object() ? *it : Json::object();
}

double renderTimeOf(const Json& stats) {
  const Json time = stats.is_object() ? stats.value("total_render_time_s", Json()) : Json();
  return time.is_number() ? time.get<double>() : 0.0;
}

// The measured render time of a version's content: a standard scene sums its graph's asset nodes,
// a Blender scene and an asset read their ready status; anything else measured nothing.
double baseRenderTime(const Json& version) {
  const Json type = objectAt(version, "composable_type");
  const std::string kind = textAt(type, "composable_type_key");
  if (kind == "SceneComposableType") {
    const Json scene = objectAt(type, "scene_type");
    const std::string sceneKind = textAt(scene, "scene_type_key");
    if (sceneKind == "StandardComposableSceneType") {
      const Json resolution = objectAt(scene, "resolution");
      const auto nodes = resolution.find("nodes");
      double total = 0.0;
      // Both arms yield one temporary, a copy of the nodes or an empty array, which the loop keeps
      // alive until it ends. Nodes measured at 12.5 and 7.5 total 20; a node of another type adds
      // nothing.
      for (const Json& node : nodes != resolution.end() && nodes->is_array() ? *nodes : Json::array()) {
        const std::string nodeKind = textAt(node, "node_type");
        if (nodeKind == "GltfResolutionNode" || nodeKind == "UsdzResolutionNode" || nodeKind == "BlenderResolutionNode")
          total += renderTimeOf(objectAt(node, "asset_performance_stats"));
      }
      return total;
    }
    if (sceneKind == "BlenderComposableSceneType") {
      const Json status = objectAt(scene, "blend_scene_status");
      if (textAt(status, "status_type") == "ReadyBlendSceneStatus")
        return renderTimeOf(objectAt(status, "scene_performance_stats"));
    }
    return 0.0;
  }
  if (kind == "AssetComposableType") {
    const Json status = objectAt(objectAt(type, "asset_type"), "blend_gen_status");
    if (textAt(status, "status_type") == "ReadyBlendGenStatus")
      return renderTimeOf(objectAt(status, "asset_performance_stats"));
  }
  return 0.0;
}

// Null means that no factor applies. That differs from a known resolution whose entry is missing:
// entry() then gives 0 and the whole estimate becomes 0.
const char* resolutionKey(const std::string& resolution) {
  if (resolution == "RenderResolution720") return "render_resolution_720_multiplier";
  if (resolution == "RenderResolution1080") return "render_resolution_1080_multiplier";
  if (resolution == "RenderResolution2k") return "render_resolution_2k_multiplier";
  if (resolution == "RenderResolution4k") return "render_resolution_4k_multiplier";
  return nullptr;
}

const char* frameFormatKey(const std::string& format) {
  if (format == "PngRenderBatchFrameFormatType") return "render_frame_file_format_png_multiplier";
  if (format == "OpenExrRenderBatchFrameFormatType") return "render_frame_file_format_open_exr_multiplier";
  if (format == "OpenExrMultilayerRenderBatchFrameFormatType")
    return "render_frame_file_format_open_exr_multilayer_multiplier";
  return nullptr;
}

}  // namespace
}  // namespace render_pricing

qint64 renderCredits(const CloudState& state, const Json& render, const Json& take) {
  using namespace render_pricing;
  const Json renderType = objectAt(render, "render_type");
  const bool video = textAt(renderType, "render_type_key") == "VideoRenderType";
  const bool still = !video && textAt(objectAt(take, "take_type"), "take_type_key") == "StillARTakeType";
  // Stays 1 for stills and for a video whose frame bounds are not integers.
  qint64 frames = 1;
  if (video) {
    // Both bounds are included: 10 to 19 is 10 frames, and a reversed range counts as 1. The upper
    // bound of 2^40 still converts to double exactly.
    const Json start = renderType.value("frame_start", Json(0));
    const Json end = renderType.value("frame_end", Json(0));
    if (start.is_number_integer() && end.is_number_integer())
      frames = std::clamp<qint64>(end.get<qint64>() - start.get<qint64>() + 1, 1, qint64(1) << 40);
  }
  const Json* version = recordById(state.composableVersions, render.value("composable_version_id", Json()));
  const double base = version ? baseRenderTime(*version) : 0.0;
  // With slope 2, intercept 10 and base 20 a frame takes 50, so 10 frames take 500. A factor of
  // 1.5 makes 750; at 20 per credit that is 37.5, charged as 38. At 100 per credit it would round
  // up to 8, and the minimum of 10 frames wins.
  double estimate =
      (entry(state, "render_time_estimate_slope") * base + entry(state, "render_time_estimate_intercept")) *
      static_cast<double>(frames);
  if (still) estimate *= entry(state, "render_time_still_multiplier");
  const Json settings = objectAt(render, "renderer_settings");
  if (const char* key = resolutionKey(textAt(settings, "render_resolution"))) estimate *= entry(state, key);
  if (const char* key = frameFormatKey(textAt(settings, "render_frame_file_format"))) estimate *= entry(state, key);
  const double perToken = entry(state, "render_time_per_token");
  // Without a price per credit the frames alone are charged.
  const double credits = perToken > 0.0 ? std::ceil(estimate / perToken) : 0.0;
  if (!(credits > static_cast<double>(frames))) return frames;  // also NaN
  // The cap lies below the largest qint64 (about 9.22e18), so the cast stays defined even for an
  // infinite estimate.
  return static_cast<qint64>(std::min(credits, 9.0e18));
}

}  // namespace vorlane::fake_cloud
