/*
 * Holds a scene graph as a flat list of nodes, together with the node changes and lighting values
 * that can accompany it. Resolution keeps ResolutionNode unions, keyed by node_type;
 * ComposableOverride is a second union, keyed by override_type. Alternatives with the same members
 * inherit them from templates that take the derived struct as Self, which lets the base's field
 * list name the members through that struct. Nodes refer to others by integer, not by pointer, so
 * copying or moving a graph leaves no links to repair.
 */
#pragma once

// The assembled graph of a standard scene, its node overrides and the sky-lighting value overrides.
// They are carried as received: nothing here resolves a reference or applies an override.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/data_models/composables/blend_scene_status.h"
#include "app/utils/instant.h"

namespace vorlane {

// Where a node puts the composable it places (glTF layout: translation, rotation quaternion, scale).
template <class Self>
struct ResolutionPlacement {
  std::string uid;
  std::string treeIdentifier;
  std::int64_t contentVersion = 0;
  std::string name;
  // Absent differs from an empty vector. The type fixes no length either: nothing here guarantees
  // three numbers for translation and scale or four for rotation.
  std::optional<std::vector<double>> translation;
  std::optional<std::vector<double>> rotation;
  std::optional<std::vector<double>> scale;

  // The placement's members, first in the list of each node that places one.
  static constexpr auto placementFields();
};

// The placement of one asset, with its files and what it costs to render.
template <class Self>
struct ResolutionAssetNode : ResolutionPlacement<Self> {
  std::string srcChecksum;
  std::string srcDownloadUrl;
  // Source and proxy have separate expiry times, so code that replaces one URL has to replace the
  // expiry that belongs to it.
  Instant srcDownloadExpire{};
  std::string proxyChecksum;
  std::string proxyDownloadUrl;
  Instant proxyDownloadExpire{};
  std::vector<AssetAnimation> animations;
  std::optional<std::vector<AssetAnimationLabel>> animationLabels;
  // A bare key: nothing here checks that it occurs in animations.
  std::optional<std::string> selectedAnimationKey;
  ComposableAssetPerformanceStats assetPerformanceStats;

  VORLANE_RECORD_FIELDS
};

// Adds only the two tags. A separate struct per format gives the union distinct alternatives even
// though the members are the same.
struct GltfResolutionNode : ResolutionAssetNode<GltfResolutionNode> {
  static constexpr std::string_view kName = "gltf", kText = "GltfResolutionNode";
};
struct UsdzResolutionNode : ResolutionAssetNode<UsdzResolutionNode> {
  static constexpr std::string_view kName = "usdz", kText = "UsdzResolutionNode";
};
struct BlenderResolutionNode : ResolutionAssetNode<BlenderResolutionNode> {
  static constexpr std::string_view kName = "blender", kText = "BlenderResolutionNode";
};
struct ComposableResolutionNode : ResolutionPlacement<ComposableResolutionNode> {
  static constexpr std::string_view kName = "composable", kText = "ComposableResolutionNode";
  // Not read by renderTimeS(), so a child listed twice does not change that sum.
  std::vector<std::int64_t> children;

  VORLANE_RECORD_FIELDS
};
// Has no members and therefore no field list; being this alternative is its whole content.
struct VirtualRootResolutionNode {
  static constexpr std::string_view kName = "virtualRoot", kText = "virtualRoot";
};
// Not a ResolutionPlacement: it has a name but no uid or transform, and proxy files but no source
// files. Its scenePerformanceStats stay out of Resolution::renderTimeS().
struct VirtualBlenderSceneResolutionNode {
  static constexpr std::string_view kName = "virtualBlenderScene", kText = "virtualBlenderScene";
  std::string name;
  std::string proxyChecksum;
  std::string proxyDownloadUrl;
  Instant proxyDownloadExpire{};
  std::vector<AssetAnimation> animations;
  ComposableAssetPerformanceStats scenePerformanceStats;

  VORLANE_RECORD_FIELDS
};
struct UnknownResolutionNode {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

// Seven alternatives, with the unknown one last. Code that gives map() a handler per alternative,
// as renderTimeS() does, has to change along with this list.
class ResolutionNode
    : public record::RecordUnion<ResolutionNode, GltfResolutionNode, UsdzResolutionNode, BlenderResolutionNode,
                                 ComposableResolutionNode, VirtualRootResolutionNode, VirtualBlenderSceneResolutionNode,
                                 UnknownResolutionNode> {
 public:
  static constexpr std::string_view kName = "ResolutionNode";
  static constexpr std::string_view kKey = "node_type";
  VORLANE_RECORD_UNION(ResolutionNode)

  static ResolutionNode virtualRoot() { return VirtualRootResolutionNode{}; }
  // Returns the bare alternative and relies on its implicit conversion to the union, as
  // virtualRoot() does.
  static ResolutionNode unknown() { return UnknownResolutionNode{}; }
};

// The two vectors are filled independently: nothing here checks that an integer in scene matches
// an entry of nodes.
struct Resolution {
  std::vector<std::int64_t> scene;
  std::vector<ResolutionNode> nodes;

  static constexpr std::string_view kName = "Resolution";
  VORLANE_VALUE_RECORD(Resolution)

  // Seconds to render every asset node of the list once; references are not followed.
  double renderTimeS() const;
};

template <class Self>
struct PathValueOverride {
  std::string path;
  std::vector<double> value;
  VORLANE_RECORD_FIELDS
};
// Path and value come from the base. The numbers do not say what they change; only the alternative
// that holds them tells a translation from a scale.
struct TranslationComposableOverride : PathValueOverride<TranslationComposableOverride> {
  static constexpr std::string_view kName = "translation", kText = "TranslationComposableOverride";
};
struct RotationComposableOverride : PathValueOverride<RotationComposableOverride> {
  static constexpr std::string_view kName = "rotation", kText = "RotationComposableOverride";
};
struct ScaleComposableOverride : PathValueOverride<ScaleComposableOverride> {
  static constexpr std::string_view kName = "scale", kText = "ScaleComposableOverride";
};
struct RemoveComposableOverride {
  static constexpr std::string_view kName = "remove", kText = "RemoveComposableOverride";
  std::string path;
  VORLANE_RECORD_FIELDS
};
struct AnimationSelectionComposableOverride {
  static constexpr std::string_view kName = "animationSelection", kText = "AnimationSelectionComposableOverride";
  std::string path;
  std::string animationKey;
  VORLANE_RECORD_FIELDS
};
struct UnknownComposableOverride {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

// A change to one node of the graph, addressed by a path kept as received.
class ComposableOverride
    : public record::RecordUnion<ComposableOverride, TranslationComposableOverride, RotationComposableOverride,
                                 ScaleComposableOverride, RemoveComposableOverride,
                                 AnimationSelectionComposableOverride, UnknownComposableOverride> {
 public:
  static constexpr std::string_view kName = "ComposableOverride";
  static constexpr std::string_view kKey = "override_type";
  VORLANE_RECORD_UNION(ComposableOverride)

  static ComposableOverride translation(std::string path, std::vector<double> value) {
    // path and value belong to the base, so they are assigned by name, while remove() can
    // brace-initialise its single member. The parameters are taken by value and moved on, so a
    // caller passing temporaries pays for no copy.
    TranslationComposableOverride o;
    o.path = std::move(path);
    o.value = std::move(value);
    return o;
  }
  static ComposableOverride remove(std::string path) { return RemoveComposableOverride{std::move(path)}; }
  static ComposableOverride unknown() { return UnknownComposableOverride{}; }
};

// The two members treat a missing value differently: hdriIntensity can stay empty, which is
// distinct from 0.0, while sunEnabled has no third state.
struct ComposableValueOverrides {
  std::optional<double> hdriIntensity;
  bool sunEnabled = false;

  static constexpr std::string_view kName = "ComposableValueOverrides";
  VORLANE_VALUE_RECORD(ComposableValueOverrides)
};

}  // namespace vorlane
