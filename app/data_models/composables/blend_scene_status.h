#pragma once

// The processing records of scene and asset kinds: the Blender scene build with its source and
// deltas, the generation of an asset's Blender form and glTF proxy, environment scans and the
// animations they carry.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <QString>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/utils/instant.h"

namespace vorlane {

struct ComposableAssetPerformanceStats {
  double ramUsageMiB = 0;
  double vramUsageMiB = 0;
  double totalRenderTimeS = 0;

  static constexpr std::string_view kName = "ComposableAssetPerformanceStats";
  static constexpr auto fields() {
    return std::tuple{record::field("ram_usage_MiB", &ComposableAssetPerformanceStats::ramUsageMiB, "ramUsageMiB"),
                      record::field("vram_usage_MiB", &ComposableAssetPerformanceStats::vramUsageMiB, "vramUsageMiB"),
                      record::field("total_render_time_s", &ComposableAssetPerformanceStats::totalRenderTimeS,
                                    "totalRenderTimeS")};
  }
  VORLANE_VALUE_RECORD(ComposableAssetPerformanceStats)
};

struct BlendDelta {
  std::string deltaChecksum;
  std::string deltaDownloadUrl;
  Instant deltaDownloadExpire{};

  static constexpr std::string_view kName = "BlendDelta";
  static constexpr auto fields() {
    return std::tuple{record::field("delta_checksum", &BlendDelta::deltaChecksum),
                      record::field("delta_download_url", &BlendDelta::deltaDownloadUrl).signedUrl(),
                      record::field("delta_download_expire", &BlendDelta::deltaDownloadExpire)};
  }
  VORLANE_VALUE_RECORD(BlendDelta)
};

struct GeneratingBlendSceneStatus {
  static constexpr std::string_view kName = "generating", kText = "GeneratingBlendSceneStatus";
};
// The scene exists as a compressed source tar and deltas applied in order; the final tar's MD5 is
// blendFinalChecksum.
struct TestingBlendSceneStatus {
  static constexpr std::string_view kName = "testing", kText = "TestingBlendSceneStatus";
  std::string blendSrcChecksum;
  std::string blendSrcDownloadUrl;
  Instant blendSrcDownloadExpire{};
  std::vector<BlendDelta> blendDeltas;
  std::string blendFinalChecksum;

  template <class T>
  static constexpr auto buildFields() {
    return std::tuple{record::field("blend_src_checksum", &T::blendSrcChecksum),
                      record::field("blend_src_download_url", &T::blendSrcDownloadUrl).signedUrl(),
                      record::field("blend_src_download_expire", &T::blendSrcDownloadExpire),
                      record::field("blend_deltas", &T::blendDeltas),
                      record::field("blend_final_checksum", &T::blendFinalChecksum)};
  }
  static constexpr auto fields() { return buildFields<TestingBlendSceneStatus>(); }
};
struct ReadyBlendSceneStatus {
  static constexpr std::string_view kName = "ready", kText = "ReadyBlendSceneStatus";
  std::string blendSrcChecksum;
  std::string blendSrcDownloadUrl;
  Instant blendSrcDownloadExpire{};
  std::vector<BlendDelta> blendDeltas;
  std::string blendFinalChecksum;
  ComposableAssetPerformanceStats scenePerformanceStats{};

  static constexpr auto fields() {
    return std::tuple_cat(
        TestingBlendSceneStatus::buildFields<ReadyBlendSceneStatus>(),
        std::tuple{record::field("scene_performance_stats", &ReadyBlendSceneStatus::scenePerformanceStats)});
  }
};
struct UnknownBlendSceneStatus {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

class BlendSceneStatus
    : public record::RecordUnion<BlendSceneStatus, GeneratingBlendSceneStatus, TestingBlendSceneStatus,
                                 ReadyBlendSceneStatus, UnknownBlendSceneStatus> {
 public:
  static constexpr std::string_view kName = "BlendSceneStatus";
  static constexpr std::string_view kKey = "status_type";
  VORLANE_RECORD_UNION(BlendSceneStatus)

  static BlendSceneStatus generating() { return GeneratingBlendSceneStatus{}; }
  static BlendSceneStatus unknown() { return UnknownBlendSceneStatus{}; }
};

struct BlendGenStats {
  std::int64_t vertices = 0;
  std::int64_t faces = 0;
  std::int64_t triangles = 0;
  std::int64_t objects = 0;
  double memoryInMiB = 0;

  static constexpr std::string_view kName = "BlendGenStats";
  static constexpr auto fields() {
    return std::tuple{record::field("vertices", &BlendGenStats::vertices),
                      record::field("faces", &BlendGenStats::faces),
                      record::field("triangles", &BlendGenStats::triangles),
                      record::field("objects", &BlendGenStats::objects),
                      record::field("memory_in_MiB", &BlendGenStats::memoryInMiB, "memoryInMiB")};
  }
  VORLANE_VALUE_RECORD(BlendGenStats)
};

struct GeneratingBlendGenStatus {
  static constexpr std::string_view kName = "generatingBlendGen", kText = "GeneratingBlendGenStatus";
};
struct ReadyBlendGenStatus {
  static constexpr std::string_view kName = "ready", kText = "ReadyBlendGenStatus";
  BlendGenStats blendGenStats{};
  ComposableAssetPerformanceStats assetPerformanceStats{};
  bool audioExists = false;

  static constexpr auto fields() {
    return std::tuple{record::field("blend_gen_stats", &ReadyBlendGenStatus::blendGenStats),
                      record::field("asset_performance_stats", &ReadyBlendGenStatus::assetPerformanceStats),
                      record::field("audio_exists", &ReadyBlendGenStatus::audioExists)};
  }
};
struct UnknownBlendGenStatus {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

class BlendGenStatus : public record::RecordUnion<BlendGenStatus, GeneratingBlendGenStatus, ReadyBlendGenStatus,
                                                  UnknownBlendGenStatus> {
 public:
  static constexpr std::string_view kName = "BlendGenStatus";
  static constexpr std::string_view kKey = "status_type";
  VORLANE_RECORD_UNION(BlendGenStatus)

  static BlendGenStatus generatingBlendGen() { return GeneratingBlendGenStatus{}; }
  static BlendGenStatus unknown() { return UnknownBlendGenStatus{}; }
};

struct GltfVariant {
  std::string variantChecksum;
  std::string variantDownloadUrl;
  Instant variantDownloadExpire{};

  static constexpr std::string_view kName = "GltfVariant";
  static constexpr auto fields() {
    return std::tuple{record::field("variant_checksum", &GltfVariant::variantChecksum),
                      record::field("variant_download_url", &GltfVariant::variantDownloadUrl).signedUrl(),
                      record::field("variant_download_expire", &GltfVariant::variantDownloadExpire)};
  }
  VORLANE_VALUE_RECORD(GltfVariant)
};

// One animation of an asset, proxy or graph node.
struct AssetAnimation {
  std::string key;
  std::int64_t frameCount = 0;

  static constexpr std::string_view kName = "AssetAnimation";
  static constexpr auto fields() {
    return std::tuple{record::field("key", &AssetAnimation::key),
                      record::field("frame_count", &AssetAnimation::frameCount)};
  }
  VORLANE_VALUE_RECORD(AssetAnimation)
};

// The display label of an animation key.
struct AssetAnimationLabel {
  std::string key;
  std::optional<std::string> label;

  static constexpr std::string_view kName = "AssetAnimationLabel";
  static constexpr auto fields() {
    return std::tuple{record::field("key", &AssetAnimationLabel::key),
                      record::field("label", &AssetAnimationLabel::label)};
  }
  VORLANE_VALUE_RECORD(AssetAnimationLabel)
};

struct GeneratingVariantsProxyStatus {
  static constexpr std::string_view kName = "generatingVariants", kText = "GeneratingVariantsProxyStatus";
};
struct ReadyProxyStatus {
  static constexpr std::string_view kName = "ready", kText = "ReadyProxyStatus";
  std::string gltfProxyChecksum;
  std::string gltfProxyDownloadUrl;
  Instant gltfProxyDownloadExpire{};
  std::vector<AssetAnimation> animations;
  std::optional<GltfVariant> viewerVariant;

  static constexpr auto fields() {
    return std::tuple{record::field("gltf_proxy_checksum", &ReadyProxyStatus::gltfProxyChecksum),
                      record::field("gltf_proxy_download_url", &ReadyProxyStatus::gltfProxyDownloadUrl).signedUrl(),
                      record::field("gltf_proxy_download_expire", &ReadyProxyStatus::gltfProxyDownloadExpire),
                      record::field("animations", &ReadyProxyStatus::animations),
                      record::field("viewer_variant", &ReadyProxyStatus::viewerVariant)};
  }
};
struct UnknownProxyStatus {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

class ProxyStatus
    : public record::RecordUnion<ProxyStatus, GeneratingVariantsProxyStatus, ReadyProxyStatus, UnknownProxyStatus> {
 public:
  static constexpr std::string_view kName = "ProxyStatus";
  static constexpr std::string_view kKey = "status_type";
  VORLANE_RECORD_UNION(ProxyStatus)

  static ProxyStatus generatingVariants() { return GeneratingVariantsProxyStatus{}; }
  static ProxyStatus unknown() { return UnknownProxyStatus{}; }
};

// A scanned environment: its mesh and, optionally, an AR world map.
struct ComposableEnvironmentScan {
  std::string uid;
  Instant createdAt{};
  std::string meshChecksum;
  std::string meshDownloadUrl;
  Instant meshDownloadExpire{};
  std::optional<std::string> arWorldMapChecksum;
  std::optional<std::string> arWorldMapDownloadUrl;
  std::optional<Instant> arWorldMapDownloadExpire;
  std::optional<double> arWorldMapYOffset;

  static constexpr std::string_view kName = "ComposableEnvironmentScan";
  static constexpr auto fields() {
    using S = ComposableEnvironmentScan;
    return std::tuple{record::field("uid", &S::uid),
                      record::field("created_at", &S::createdAt),
                      record::field("mesh_checksum", &S::meshChecksum),
                      record::field("mesh_download_url", &S::meshDownloadUrl).signedUrl(),
                      record::field("mesh_download_expire", &S::meshDownloadExpire),
                      record::field("ar_world_map_checksum", &S::arWorldMapChecksum),
                      record::field("ar_world_map_download_url", &S::arWorldMapDownloadUrl).signedUrl(),
                      record::field("ar_world_map_download_expire", &S::arWorldMapDownloadExpire),
                      record::field("ar_world_map_y_offset", &S::arWorldMapYOffset, "arWorldMapYOffset")};
  }
  VORLANE_VALUE_RECORD(ComposableEnvironmentScan)

  // The mesh inside "environment_captures" of the scene folder; invalid Base64 raises FormatError.
  QString blendScenePath(const QString& sceneFolder) const;
  // The mesh in the dependencies folder (given with its trailing separator).
  QString depsPath(const QString& depsFolder) const;
};

}  // namespace vorlane
