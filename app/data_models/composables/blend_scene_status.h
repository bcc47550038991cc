/*
 * Holds the data of three processing stages, each a union of status kinds with "status_type" as
 * its key. Kinds without data are empty structs with a name and a text; kinds with data also
 * declare a field list, which the source file defines. Files to download appear as a checksum, a
 * URL and the URL's expiry, and the same small records are reused between stages. A ready scene
 * and a ready asset share one performance record, and a ready proxy lists its animations beside
 * its file.
 */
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

// Memory is in MiB and time in seconds, as the member names say. A zero may be just the default of
// a record that was never filled in.
struct ComposableAssetPerformanceStats {
  double ramUsageMiB = 0;
  double vramUsageMiB = 0;
  double totalRenderTimeS = 0;

  static constexpr std::string_view kName = "ComposableAssetPerformanceStats";
  VORLANE_VALUE_RECORD(ComposableAssetPerformanceStats)
};

// One step of a scene's delta list. Its place in the vector matters, as the deltas are applied in
// order, so the list must not be sorted or have entries dropped.
struct BlendDelta {
  std::string deltaChecksum;
  std::string deltaDownloadUrl;
  Instant deltaDownloadExpire{};

  static constexpr std::string_view kName = "BlendDelta";
  VORLANE_VALUE_RECORD(BlendDelta)
};

// Has no members: being in this state is all there is to know, so there is no source or checksum
// to ask for yet.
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

  // T is the struct whose members the entries point at. It works for any type with these five
  // member names, so renaming one here without doing so in ReadyBlendSceneStatus stops that
  // instantiation from compiling.
  template <class T>
  static constexpr auto buildFields() {
    return std::tuple{record::field("blend_src_checksum", &T::blendSrcChecksum),
                      record::field("blend_src_download_url", &T::blendSrcDownloadUrl).signedUrl(),
                      record::field("blend_src_download_expire", &T::blendSrcDownloadExpire),
                      record::field("blend_deltas", &T::blendDeltas),
                      record::field("blend_final_checksum", &T::blendFinalChecksum)};
  }
  VORLANE_RECORD_FIELDS
};
// Repeats the five members of the testing kind instead of deriving from it, so neither converts to
// the other. Code that handles both has to copy the members across or be a template, as
// buildFields is.
struct ReadyBlendSceneStatus {
  static constexpr std::string_view kName = "ready", kText = "ReadyBlendSceneStatus";
  std::string blendSrcChecksum;
  std::string blendSrcDownloadUrl;
  Instant blendSrcDownloadExpire{};
  std::vector<BlendDelta> blendDeltas;
  std::string blendFinalChecksum;
  // The one member the testing kind lacks: a scene under test has no performance figures to read.
  ComposableAssetPerformanceStats scenePerformanceStats{};

  VORLANE_RECORD_FIELDS
};
struct UnknownBlendSceneStatus {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

// The two shorthands below cover the kinds without data. A testing or ready status is made from
// its filled struct, since it would mean little without its checksums.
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

// The counts are 64-bit integers; memory alone is a real number, in MiB.
struct BlendGenStats {
  std::int64_t vertices = 0;
  std::int64_t faces = 0;
  std::int64_t triangles = 0;
  std::int64_t objects = 0;
  double memoryInMiB = 0;

  static constexpr std::string_view kName = "BlendGenStats";
  VORLANE_VALUE_RECORD(BlendGenStats)
};

struct GeneratingBlendGenStatus {
  static constexpr std::string_view kName = "generatingBlendGen", kText = "GeneratingBlendGenStatus";
};
// Keeps the size of the generated form apart from the cost of rendering it: the first record
// counts geometry, the second holds memory use and time.
struct ReadyBlendGenStatus {
  static constexpr std::string_view kName = "ready", kText = "ReadyBlendGenStatus";
  BlendGenStats blendGenStats{};
  ComposableAssetPerformanceStats assetPerformanceStats{};
  bool audioExists = false;

  VORLANE_RECORD_FIELDS
};
struct UnknownBlendGenStatus {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

// The kind name "ready" occurs in all three unions of this header, while the texts differ, as in
// "ReadyBlendGenStatus" and "ReadyProxyStatus". Compare the text, not the name, when the union
// isn't known.
class BlendGenStatus
    : public record::RecordUnion<BlendGenStatus, GeneratingBlendGenStatus, ReadyBlendGenStatus, UnknownBlendGenStatus> {
 public:
  static constexpr std::string_view kName = "BlendGenStatus";
  static constexpr std::string_view kKey = "status_type";
  VORLANE_RECORD_UNION(BlendGenStatus)

  static BlendGenStatus generatingBlendGen() { return GeneratingBlendGenStatus{}; }
  static BlendGenStatus unknown() { return UnknownBlendGenStatus{}; }
};

// Has the same three parts as BlendDelta but stands for a whole alternative file, not a step to
// apply to another.
struct GltfVariant {
  std::string variantChecksum;
  std::string variantDownloadUrl;
  Instant variantDownloadExpire{};

  static constexpr std::string_view kName = "GltfVariant";
  VORLANE_VALUE_RECORD(GltfVariant)
};

// One animation of an asset, proxy or graph node.
struct AssetAnimation {
  std::string key;
  // A number of frames, not a time. No frame rate is kept here, so 48 frames can't be turned into
  // seconds from this record alone.
  std::int64_t frameCount = 0;

  static constexpr std::string_view kName = "AssetAnimation";
  VORLANE_VALUE_RECORD(AssetAnimation)
};

// The display label of an animation key.
struct AssetAnimationLabel {
  std::string key;
  // An absent label differs from an empty one, so test the optional before reading it.
  std::optional<std::string> label;

  static constexpr std::string_view kName = "AssetAnimationLabel";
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
  // May be absent even when the proxy is ready, so a viewer has to check it before using its URL.
  std::optional<GltfVariant> viewerVariant;

  VORLANE_RECORD_FIELDS
};
// Name and text are both "unknown" here, whereas the other kinds of this union use their struct
// name as the text.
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
  // These four members describe the AR world map. Test each one before use, as the types allow any
  // mix of present and absent.
  std::optional<std::string> arWorldMapChecksum;
  std::optional<std::string> arWorldMapDownloadUrl;
  std::optional<Instant> arWorldMapDownloadExpire;
  std::optional<double> arWorldMapYOffset;

  static constexpr std::string_view kName = "ComposableEnvironmentScan";
  VORLANE_VALUE_RECORD(ComposableEnvironmentScan)

  // The mesh inside "environment_captures" of the scene folder; invalid Base64 raises FormatError.
  QString blendScenePath(const QString& sceneFolder) const;
  // The mesh in the dependencies folder (given with its trailing separator).
  QString depsPath(const QString& depsFolder) const;
};

}  // namespace vorlane
