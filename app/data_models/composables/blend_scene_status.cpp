// The processing records of scene and asset kinds, from their field lists.

#include "app/data_models/composables/blend_scene_status.h"

#include <QDir>

#include "app/data_models/common/value_record_impl.h"
#include "app/utils/path_helpers.h"

namespace vorlane {

VORLANE_DEFINE_VALUE_RECORD(ComposableAssetPerformanceStats)
VORLANE_DEFINE_VALUE_RECORD(BlendDelta)
VORLANE_DEFINE_RECORD_UNION(BlendSceneStatus)
VORLANE_DEFINE_VALUE_RECORD(BlendGenStats)
VORLANE_DEFINE_RECORD_UNION(BlendGenStatus)
VORLANE_DEFINE_VALUE_RECORD(GltfVariant)
VORLANE_DEFINE_VALUE_RECORD(AssetAnimation)
VORLANE_DEFINE_VALUE_RECORD(AssetAnimationLabel)
VORLANE_DEFINE_RECORD_UNION(ProxyStatus)
VORLANE_DEFINE_VALUE_RECORD(ComposableEnvironmentScan)

QString ComposableEnvironmentScan::blendScenePath(const QString& sceneFolder) const {
  return checksumToFilePath2(QString::fromStdString(meshChecksum), QDir(sceneFolder).filePath("environment_captures"),
                             ".glb");
}

QString ComposableEnvironmentScan::depsPath(const QString& depsFolder) const {
  return checksumToFilePath(QString::fromStdString(meshChecksum), depsFolder, ".glb");
}

}  // namespace vorlane
