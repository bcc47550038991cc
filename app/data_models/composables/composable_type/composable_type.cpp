// The composable, scene and asset kind unions, from their field lists.

#include "app/data_models/composables/composable_type/composable_type.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_RECORD_UNION(SceneType)
VORLANE_DEFINE_RECORD_UNION(AssetType)
VORLANE_DEFINE_RECORD_UNION(ComposableType)

ComposableAssetPerformanceStats ComposableType::performanceStats() const {
  const auto readyGen = [](const BlendGenStatus& status) {
    const auto* ready = status.as<ReadyBlendGenStatus>();
    return ready ? ready->assetPerformanceStats : ComposableAssetPerformanceStats{};
  };
  return map(
      [](const SceneComposableType& scene) {
        const auto* blender = scene.sceneType.as<BlenderSceneType>();
        const auto* ready = blender ? blender->blendSceneStatus.as<ReadyBlendSceneStatus>() : nullptr;
        return ready ? ready->scenePerformanceStats : ComposableAssetPerformanceStats{};
      },
      [&readyGen](const AssetComposableType& asset) {
        return asset.assetType.map([](const UnknownAssetType&) { return ComposableAssetPerformanceStats{}; },
                                   [&readyGen](const auto& known) { return readyGen(known.blendGenStatus); });
      },
      [](const UnknownComposableType&) { return ComposableAssetPerformanceStats{}; });
}

}  // namespace vorlane
