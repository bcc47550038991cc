// The composable, scene and asset kind unions, from their field lists.

#include "app/data_models/composables/composable_type/composable_type.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

// Pairs wire keys with the members of the scene, asset and composable kinds, and picks a
// composable's performance figures out of whichever nested status holds them. Each group of lists
// stands above the macro of its union, since a deduced return type cannot be used before its
// definition. performanceStats walks from the composable kind through the scene or asset kind to a
// ready status, and answers a default-constructed result where a step on that path does not match.
constexpr auto StandardSceneType::fields() {
  return std::tuple{record::field("value_overrides", &StandardSceneType::valueOverrides),
                    record::field("environment_scan", &StandardSceneType::environmentScan),
                    record::field("resolution", &StandardSceneType::resolution),
                    record::field("overrides", &StandardSceneType::overrides)};
}

constexpr auto BlenderSceneType::fields() {
  using B = BlenderSceneType;
  // Unlike a standard scene this one has no resolution or overrides; it carries two processing
  // statuses and the three optional keys of the version it came from.
  return std::tuple{record::field("value_overrides", &B::valueOverrides),
                    record::field("environment_scan", &B::environmentScan),
                    record::field("blend_scene_status", &B::blendSceneStatus),
                    record::field("proxy_status", &B::proxyStatus),
                    record::field("from_composable_version_id", &B::fromComposableVersionId),
                    record::field("from_composable_version_uid", &B::fromComposableVersionUid),
                    record::field("from_composable_version_content_version", &B::fromComposableVersionContentVersion)};
}
VORLANE_DEFINE_RECORD_UNION(SceneType)

constexpr auto GltfAssetType::fields() {
  using A = GltfAssetType;
  // Checksum and address are both strings, so exchanging their members would still compile; the
  // second pair is the one assetFields marks as a signed address.
  return assetFields<A>("gltf_src_checksum", &A::gltfSrcChecksum, "gltf_src_download_url", &A::gltfSrcDownloadUrl,
                        "gltf_src_download_expire", &A::gltfSrcDownloadExpire);
}

constexpr auto BlenderAssetType::fields() {
  using A = BlenderAssetType;
  return assetFields<A>("blend_src_checksum", &A::blendSrcChecksum, "blend_src_download_url", &A::blendSrcDownloadUrl,
                        "blend_src_download_expire", &A::blendSrcDownloadExpire);
}

constexpr auto BlendZipAssetType::fields() {
  using A = BlendZipAssetType;
  // These keys say "blend_zip" with no "src" part, unlike those of the other three kinds.
  return assetFields<A>("blend_zip_checksum", &A::blendZipChecksum, "blend_zip_download_url", &A::blendZipDownloadUrl,
                        "blend_zip_download_expire", &A::blendZipDownloadExpire);
}

constexpr auto UsdzAssetType::fields() {
  using A = UsdzAssetType;
  return assetFields<A>("usdz_src_checksum", &A::usdzSrcChecksum, "usdz_src_download_url", &A::usdzSrcDownloadUrl,
                        "usdz_src_download_expire", &A::usdzSrcDownloadExpire);
}
VORLANE_DEFINE_RECORD_UNION(AssetType)

constexpr auto SceneComposableType::fields() {
  return std::tuple{record::field("scene_type", &SceneComposableType::sceneType)};
}

constexpr auto AssetComposableType::fields() {
  return std::tuple{record::field("asset_type", &AssetComposableType::assetType)};
}
VORLANE_DEFINE_RECORD_UNION(ComposableType)

ComposableAssetPerformanceStats ComposableType::performanceStats() const {
  // A status that is not ready gives a null pointer here, and so the default figures.
  const auto readyGen = [](const BlendGenStatus& status) {
    const auto* ready = status.as<ReadyBlendGenStatus>();
    return ready ? ready->assetPerformanceStats : ComposableAssetPerformanceStats{};
  };
  return map(
      [](const SceneComposableType& scene) {
        const auto* blender = scene.sceneType.as<BlenderSceneType>();
        // The check on blender comes first because a standard or unknown scene leaves it null;
        // ready is then null too, and the default figures are returned.
        const auto* ready = blender ? blender->blendSceneStatus.as<ReadyBlendSceneStatus>() : nullptr;
        return ready ? ready->scenePerformanceStats : ComposableAssetPerformanceStats{};
      },
      [&readyGen](const AssetComposableType& asset) {
        // The unknown kind needs its own handler: it has no blendGenStatus, so the generic one
        // would not compile for it. The four known kinds inherit that member from AssetTypeCommon
        // and share the generic handler.
        return asset.assetType.map([](const UnknownAssetType&) { return ComposableAssetPerformanceStats{}; },
                                   [&readyGen](const auto& known) { return readyGen(known.blendGenStatus); });
      },
      [](const UnknownComposableType&) { return ComposableAssetPerformanceStats{}; });
}

}  // namespace vorlane
