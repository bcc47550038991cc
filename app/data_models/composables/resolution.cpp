// The graph, override and animation records, from their field lists.

#include "app/data_models/common/value_record_impl.h"
#include "app/data_models/composables/resolution.h"
#include "app/data_models/composables/blend_scene_status.h"

namespace vorlane {

VORLANE_DEFINE_RECORD_UNION(ResolutionNode)
VORLANE_DEFINE_VALUE_RECORD(Resolution)
VORLANE_DEFINE_RECORD_UNION(ComposableOverride)
VORLANE_DEFINE_VALUE_RECORD(ComposableValueOverrides)

double Resolution::renderTimeS() const {
  double total = 0.0;
  for (const auto& node : nodes) {
    total += node.map([](const GltfResolutionNode& n) { return n.assetPerformanceStats.totalRenderTimeS; },
                      [](const UsdzResolutionNode& n) { return n.assetPerformanceStats.totalRenderTimeS; },
                      [](const BlenderResolutionNode& n) { return n.assetPerformanceStats.totalRenderTimeS; },
                      [](const ComposableResolutionNode&) { return 0.0; },
                      [](const VirtualRootResolutionNode&) { return 0.0; },
                      // A Blender scene's own cost is not a graph asset's.
                      [](const VirtualBlenderSceneResolutionNode&) { return 0.0; },
                      [](const UnknownResolutionNode&) { return 0.0; });
  }
  return total;
}

}  // namespace vorlane
