#pragma once

// What a composable version is: a scene (standard or Blender) or an asset (by source format),
// each with the files and processing statuses of its kind.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/data_models/composables/blend_scene_status.h"
#include "app/data_models/composables/resolution.h"
#include "app/utils/instant.h"
#include "app/utils/json.h"

class QColor;

namespace vorlane {

struct StandardSceneType {
  static constexpr std::string_view kName = "standard", kText = "StandardComposableSceneType";
  std::optional<ComposableValueOverrides> valueOverrides;
  std::optional<ComposableEnvironmentScan> environmentScan;
  Resolution resolution;
  std::vector<ComposableOverride> overrides;

  VORLANE_RECORD_FIELDS
};
struct BlenderSceneType {
  static constexpr std::string_view kName = "blender", kText = "BlenderComposableSceneType";
  std::optional<ComposableValueOverrides> valueOverrides;
  // The scan whose mesh the scene's environment capture uses.
  std::optional<ComposableEnvironmentScan> environmentScan;
  BlendSceneStatus blendSceneStatus;
  ProxyStatus proxyStatus;
  // The version this one was made from: kept and written back, read by nothing.
  std::optional<std::int64_t> fromComposableVersionId;
  std::optional<std::string> fromComposableVersionUid;
  std::optional<std::int64_t> fromComposableVersionContentVersion;

  VORLANE_RECORD_FIELDS
};
struct UnknownSceneType {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

class SceneType : public record::RecordUnion<SceneType, StandardSceneType, BlenderSceneType, UnknownSceneType> {
 public:
  static constexpr std::string_view kName = "SceneType";
  static constexpr std::string_view kKey = "scene_type_key";
  VORLANE_RECORD_UNION(SceneType)

  static SceneType unknown() { return UnknownSceneType{}; }
};

// What every known asset kind carries besides its source file.
struct AssetTypeCommon {
  std::optional<std::string> description;
  // Kept as received; the views decide which colour texts they accept.
  std::optional<std::string> backgroundHex;
  // Absent differs from an empty list.
  std::optional<std::vector<AssetAnimationLabel>> animationLabels;
  std::optional<std::string> thumbnailDownloadUrl;
  std::optional<Instant> thumbnailDownloadExpire;
  std::optional<std::string> bannerDownloadUrl;
  std::optional<Instant> bannerDownloadExpire;
  BlendGenStatus blendGenStatus;
  ProxyStatus proxyStatus;

  // The fields in wire order around the kind's three source keys; source expiries take any
  // ISO-8601 offset and keep microseconds.
  template <class T>
  static constexpr auto assetFields(std::string_view checksumKey, std::string T::*checksum, std::string_view urlKey,
                                    std::string T::*url, std::string_view expireKey, Instant T::*expire) {
    using C = AssetTypeCommon;
    return std::tuple{record::field("description", &C::description),
                      record::field("background_hex", &C::backgroundHex),
                      record::field("animation_labels", &C::animationLabels),
                      record::field("thumbnail_download_url", &C::thumbnailDownloadUrl).signedUrl(),
                      record::field("thumbnail_download_expire", &C::thumbnailDownloadExpire),
                      record::field("banner_download_url", &C::bannerDownloadUrl).signedUrl(),
                      record::field("banner_download_expire", &C::bannerDownloadExpire),
                      record::field(checksumKey, checksum),
                      record::field(urlKey, url).signedUrl(),
                      record::field<record::IsoInstant>(expireKey, expire),
                      record::field("blend_gen_status", &C::blendGenStatus),
                      record::field("proxy_status", &C::proxyStatus)};
  }
};

struct GltfAssetType : AssetTypeCommon {
  static constexpr std::string_view kName = "gltf", kText = "GltfComposableAssetType";
  std::string gltfSrcChecksum;
  std::string gltfSrcDownloadUrl;
  Instant gltfSrcDownloadExpire{};

  VORLANE_RECORD_FIELDS
};
struct BlenderAssetType : AssetTypeCommon {
  static constexpr std::string_view kName = "blender", kText = "BlenderComposableAssetType";
  std::string blendSrcChecksum;
  std::string blendSrcDownloadUrl;
  Instant blendSrcDownloadExpire{};

  VORLANE_RECORD_FIELDS
};
struct BlendZipAssetType : AssetTypeCommon {
  static constexpr std::string_view kName = "blendZip", kText = "BlendZipComposableAssetType";
  std::string blendZipChecksum;
  std::string blendZipDownloadUrl;
  Instant blendZipDownloadExpire{};

  VORLANE_RECORD_FIELDS
};
struct UsdzAssetType : AssetTypeCommon {
  static constexpr std::string_view kName = "usdz", kText = "UsdzComposableAssetType";
  std::string usdzSrcChecksum;
  std::string usdzSrcDownloadUrl;
  Instant usdzSrcDownloadExpire{};

  VORLANE_RECORD_FIELDS
};
struct UnknownAssetType {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

class AssetType : public record::RecordUnion<AssetType, GltfAssetType, BlenderAssetType, BlendZipAssetType,
                                             UsdzAssetType, UnknownAssetType> {
 public:
  static constexpr std::string_view kName = "AssetType";
  static constexpr std::string_view kKey = "asset_type_key";
  VORLANE_RECORD_UNION(AssetType)

  static AssetType unknown() { return UnknownAssetType{}; }

  // What an asset card shows; an unknown kind has none of it. Worked out on every call.
  std::optional<std::string> thumbnailDownloadUrl() const;
  // None when "background_hex" is absent or malformed (logged once).
  std::optional<QColor> backgroundColor() const;
  bool hasAudio() const;
  // The animations of a ready proxy, as the status holds them; none before it is ready.
  const std::vector<AssetAnimation>* animations() const;
  bool hasAnimations() const;
};

struct SceneComposableType {
  static constexpr std::string_view kName = "scene", kText = "SceneComposableType";
  SceneType sceneType;

  VORLANE_RECORD_FIELDS
};
struct AssetComposableType {
  static constexpr std::string_view kName = "asset", kText = "AssetComposableType";
  AssetType assetType;

  VORLANE_RECORD_FIELDS
};
struct UnknownComposableType {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

class ComposableType
    : public record::RecordUnion<ComposableType, SceneComposableType, AssetComposableType, UnknownComposableType> {
 public:
  static constexpr std::string_view kName = "ComposableType";
  static constexpr std::string_view kKey = "composable_type_key";
  VORLANE_RECORD_UNION(ComposableType)

  // What rendering a ready asset or Blender scene was measured to cost; all zero where nothing is
  // known (standard scenes: see Resolution::renderTimeS).
  ComposableAssetPerformanceStats performanceStats() const;

  static ComposableType scene(SceneType sceneType) { return SceneComposableType{std::move(sceneType)}; }
  static ComposableType asset(AssetType assetType) { return AssetComposableType{std::move(assetType)}; }
  static ComposableType unknown() { return UnknownComposableType{}; }

  // Those of an asset's kind; scenes and unknown kinds have none.
  std::optional<std::string> thumbnailDownloadUrl() const;
  std::optional<QColor> backgroundColor() const;
  bool hasAudio() const;
  bool hasAnimations() const;
};

}  // namespace vorlane
