// The graph, override and animation records, from their field lists.

#include "app/data_models/composables/resolution.h"
#include "app/data_models/common/value_record_impl.h"
#include "app/data_models/composables/blend_scene_status.h"

namespace vorlane {

// Binds the string keys of the graph, override and sky-lighting records to their members, and adds
// up a graph's render time. A field list is a constexpr function returning a tuple with one entry
// per key; the VORLANE_DEFINE macros stand below the lists they belong to, because a function with
// a deduced return type cannot be used before its body has been seen. The placement list is
// written once and joined in front of the lists of nodes that are placed. renderTimeS() works on
// the nodes vector alone.
template <class Self>
constexpr auto ResolutionPlacement<Self>::placementFields() {
  return std::tuple{record::field("uid", &Self::uid),
                    record::field("tree_identifier", &Self::treeIdentifier),
                    record::field("content_version", &Self::contentVersion),
                    record::field("name", &Self::name),
                    record::field("translation", &Self::translation),
                    record::field("rotation", &Self::rotation),
                    record::field("scale", &Self::scale)};
}

// The base depends on Self, so placementFields() has to be named through
// ResolutionPlacement<Self>; an unqualified call would not be looked up there. The joined tuple
// has 17 entries: the 7 placement ones, then the 10 listed here. The glTF, USDZ and Blender nodes
// share this body, so a key added here reaches all three.
template <class Self>
constexpr auto ResolutionAssetNode<Self>::fields() {
  return std::tuple_cat(ResolutionPlacement<Self>::placementFields(),
                        std::tuple{record::field("src_checksum", &Self::srcChecksum),
                                   record::field("src_download_url", &Self::srcDownloadUrl).signedUrl(),
                                   record::field("src_download_expire", &Self::srcDownloadExpire),
                                   record::field("proxy_checksum", &Self::proxyChecksum),
                                   record::field("proxy_download_url", &Self::proxyDownloadUrl).signedUrl(),
                                   record::field("proxy_download_expire", &Self::proxyDownloadExpire),
                                   record::field("animations", &Self::animations),
                                   record::field("animation_labels", &Self::animationLabels),
                                   record::field("selected_animation_key", &Self::selectedAnimationKey),
                                   record::field("asset_performance_stats", &Self::assetPerformanceStats)});
}

// The struct is no template, so the inherited placementFields() is found without qualification.
// The result has 8 entries, with children last.
constexpr auto ComposableResolutionNode::fields() {
  return std::tuple_cat(placementFields(), std::tuple{record::field("children", &ComposableResolutionNode::children)});
}

constexpr auto VirtualBlenderSceneResolutionNode::fields() {
  using N = VirtualBlenderSceneResolutionNode;
  return std::tuple{record::field("name", &N::name),
                    record::field("proxy_checksum", &N::proxyChecksum),
                    record::field("proxy_download_url", &N::proxyDownloadUrl).signedUrl(),
                    record::field("proxy_download_expire", &N::proxyDownloadExpire),
                    record::field("animations", &N::animations),
                    record::field("scene_performance_stats", &N::scenePerformanceStats)};
}
VORLANE_DEFINE_RECORD_UNION(ResolutionNode)

constexpr auto Resolution::fields() {
  return std::tuple{record::field("scene", &Resolution::scene), record::field("nodes", &Resolution::nodes)};
}
VORLANE_DEFINE_VALUE_RECORD(Resolution)

template <class Self>
constexpr auto PathValueOverride<Self>::fields() {
  return std::tuple{record::field("path", &Self::path), record::field("value", &Self::value)};
}

constexpr auto RemoveComposableOverride::fields() {
  return std::tuple{record::field("path", &RemoveComposableOverride::path)};
}

constexpr auto AnimationSelectionComposableOverride::fields() {
  return std::tuple{record::field("path", &AnimationSelectionComposableOverride::path),
                    record::field("animation_key", &AnimationSelectionComposableOverride::animationKey)};
}
VORLANE_DEFINE_RECORD_UNION(ComposableOverride)

constexpr auto ComposableValueOverrides::fields() {
  // sun_enabled is the one field here marked orDefault(); its member starts as false.
  return std::tuple{record::field("hdri_intensity", &ComposableValueOverrides::hdriIntensity),
                    record::field("sun_enabled", &ComposableValueOverrides::sunEnabled).orDefault()};
}
VORLANE_DEFINE_VALUE_RECORD(ComposableValueOverrides)

double Resolution::renderTimeS() const {
  // An empty list returns this 0.0. With a glTF node of 1.5 s, a composable node and a Blender
  // node of 2.0 s, total goes 1.5, 1.5, 3.5, even if the composable lists the Blender node several
  // times in children.
  double total = 0.0;
  for (const auto& node : nodes) {
    // One handler per alternative, in the union's order. The asset kinds need separate lambdas
    // because they are distinct types that only share a template. A new alternative needs a
    // decision here on whether its time counts.
    total += node.map(
        [](const GltfResolutionNode& n) { return n.assetPerformanceStats.totalRenderTimeS; },
        [](const UsdzResolutionNode& n) { return n.assetPerformanceStats.totalRenderTimeS; },
        [](const BlenderResolutionNode& n) { return n.assetPerformanceStats.totalRenderTimeS; },
        [](const ComposableResolutionNode&) { return 0.0; }, [](const VirtualRootResolutionNode&) { return 0.0; },
        // A Blender scene's own cost is not a graph asset's.
        [](const VirtualBlenderSceneResolutionNode&) { return 0.0; }, [](const UnknownResolutionNode&) { return 0.0; });
  }
  return total;
}

}  // namespace vorlane
