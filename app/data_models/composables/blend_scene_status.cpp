// The processing records of scene and asset kinds, from their field lists.

#include "app/data_models/composables/blend_scene_status.h"

#include <QDir>

#include "app/data_models/common/value_record_impl.h"
#include "app/utils/path_helpers.h"

namespace vorlane {

constexpr auto ComposableAssetPerformanceStats::fields() {
  // The third argument repeats the C++ member name, capitals of "MiB" included. Rename a member
  // and this text has to be changed by hand, as the compiler doesn't compare them.
  return std::tuple{
      record::field("ram_usage_MiB", &ComposableAssetPerformanceStats::ramUsageMiB, "ramUsageMiB"),
      record::field("vram_usage_MiB", &ComposableAssetPerformanceStats::vramUsageMiB, "vramUsageMiB"),
      record::field("total_render_time_s", &ComposableAssetPerformanceStats::totalRenderTimeS, "totalRenderTimeS")};
}
VORLANE_DEFINE_VALUE_RECORD(ComposableAssetPerformanceStats)

constexpr auto BlendDelta::fields() {
  // Only the URL entry is marked signedUrl(); the checksum and the expiry beside it are ordinary
  // fields. The glTF variant, the ready proxy and the scan's two files follow the same pattern.
  return std::tuple{record::field("delta_checksum", &BlendDelta::deltaChecksum),
                    record::field("delta_download_url", &BlendDelta::deltaDownloadUrl).signedUrl(),
                    record::field("delta_download_expire", &BlendDelta::deltaDownloadExpire)};
}
VORLANE_DEFINE_VALUE_RECORD(BlendDelta)

constexpr auto TestingBlendSceneStatus::fields() { return buildFields<TestingBlendSceneStatus>(); }

// The keys shared with the testing kind are written once, in buildFields, so a key changed there
// changes for both kinds.
constexpr auto ReadyBlendSceneStatus::fields() {
  // Instantiating the template with this type makes the five shared entries point at this struct's
  // own members. tuple_cat keeps their order and puts the performance stats sixth.
  return std::tuple_cat(
      TestingBlendSceneStatus::buildFields<ReadyBlendSceneStatus>(),
      std::tuple{record::field("scene_performance_stats", &ReadyBlendSceneStatus::scenePerformanceStats)});
}
// Needs the lists of the testing and ready kinds above it. The generating and unknown kinds
// declare no fields.
VORLANE_DEFINE_RECORD_UNION(BlendSceneStatus)

constexpr auto BlendGenStats::fields() {
  return std::tuple{record::field("vertices", &BlendGenStats::vertices), record::field("faces", &BlendGenStats::faces),
                    record::field("triangles", &BlendGenStats::triangles),
                    record::field("objects", &BlendGenStats::objects),
                    record::field("memory_in_MiB", &BlendGenStats::memoryInMiB, "memoryInMiB")};
}
VORLANE_DEFINE_VALUE_RECORD(BlendGenStats)

constexpr auto ReadyBlendGenStatus::fields() {
  // Both stats entries are nested records with lists of their own above; the performance record is
  // the one a ready scene carries too.
  return std::tuple{record::field("blend_gen_stats", &ReadyBlendGenStatus::blendGenStats),
                    record::field("asset_performance_stats", &ReadyBlendGenStatus::assetPerformanceStats),
                    record::field("audio_exists", &ReadyBlendGenStatus::audioExists)};
}
// Of the three kinds in this union the ready one alone has a field list, so it is the one that
// must come first.
VORLANE_DEFINE_RECORD_UNION(BlendGenStatus)

constexpr auto GltfVariant::fields() {
  return std::tuple{record::field("variant_checksum", &GltfVariant::variantChecksum),
                    record::field("variant_download_url", &GltfVariant::variantDownloadUrl).signedUrl(),
                    record::field("variant_download_expire", &GltfVariant::variantDownloadExpire)};
}
VORLANE_DEFINE_VALUE_RECORD(GltfVariant)

constexpr auto AssetAnimation::fields() {
  return std::tuple{record::field("key", &AssetAnimation::key),
                    record::field("frame_count", &AssetAnimation::frameCount)};
}
VORLANE_DEFINE_VALUE_RECORD(AssetAnimation)

constexpr auto AssetAnimationLabel::fields() {
  // The key is the link to an AssetAnimation; the label may be absent, in which case there is a
  // key with nothing to show for it.
  return std::tuple{record::field("key", &AssetAnimationLabel::key),
                    record::field("label", &AssetAnimationLabel::label)};
}
VORLANE_DEFINE_VALUE_RECORD(AssetAnimationLabel)

constexpr auto ReadyProxyStatus::fields() {
  // The proxy file is described by the first three entries, while viewer_variant is an optional
  // second file with its own checksum, URL and expiry.
  return std::tuple{record::field("gltf_proxy_checksum", &ReadyProxyStatus::gltfProxyChecksum),
                    record::field("gltf_proxy_download_url", &ReadyProxyStatus::gltfProxyDownloadUrl).signedUrl(),
                    record::field("gltf_proxy_download_expire", &ReadyProxyStatus::gltfProxyDownloadExpire),
                    record::field("animations", &ReadyProxyStatus::animations),
                    record::field("viewer_variant", &ReadyProxyStatus::viewerVariant)};
}
VORLANE_DEFINE_RECORD_UNION(ProxyStatus)

constexpr auto ComposableEnvironmentScan::fields() {
  using S = ComposableEnvironmentScan;
  // The mesh entries are plain members, the four ar_world_map ones optional. Each of those is
  // optional by itself and nothing here ties them together, so a checksum being present doesn't
  // prove that the URL is.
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
VORLANE_DEFINE_VALUE_RECORD(ComposableEnvironmentScan)

QString ComposableEnvironmentScan::blendScenePath(const QString& sceneFolder) const {
  // The name comes from the mesh checksum alone, so a scan with a new mesh gets a new path while a
  // renewed download URL leaves it unchanged. For "/scenes/a" the folder handed on is
  // "/scenes/a/environment_captures".
  return checksumToFilePath2(QString::fromStdString(meshChecksum), QDir(sceneFolder).filePath("environment_captures"),
                             ".glb");
}

QString ComposableEnvironmentScan::depsPath(const QString& depsFolder) const {
  // Uses the same checksum and extension as the scene path but hands the folder on without joining
  // anything to it.
  return checksumToFilePath(QString::fromStdString(meshChecksum), depsFolder, ".glb");
}

}  // namespace vorlane
