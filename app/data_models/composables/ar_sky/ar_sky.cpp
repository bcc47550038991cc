// The AR sky records, from their field lists.

#include "app/data_models/composables/ar_sky/ar_sky.h"
#include "app/data_models/common/value_record_impl.h"
#include "app/utils/path_helpers.h"

#include <QDir>

namespace vorlane {

VORLANE_DEFINE_VALUE_RECORD(ARSkyArtifact)
VORLANE_DEFINE_VALUE_RECORD(DeviceExposureConfig)
VORLANE_DEFINE_VALUE_RECORD(ARSkyCaptureConfig)
VORLANE_DEFINE_RECORD_UNION(ARSkyStatus)
VORLANE_DEFINE_VALUE_RECORD(ARSky)

QCoro::Task<QString> ARSkyArtifact::blendScenePath(QString sceneFolder) const {
  QString path = blendSceneFilePath(sceneFolder);
  co_return QString(path);
}

QString ARSkyArtifact::blendSceneFilePath(const QString& sceneFolder) const {
  return checksumToFilePath2(QString::fromStdString(checksum),
                             QDir(sceneFolder).filePath(QStringLiteral("light_captures")), QStringLiteral(".hdr"));
}

QString ARSkyArtifact::depsPath(const QString& depsFolder) const {
  return checksumToFilePath(QString::fromStdString(checksum), depsFolder, QStringLiteral(".hdr"));
}

const ARSkyArtifact* ARSky::hdrArtifact() const {
  for (const auto& artifact : artifacts) {
    if (artifact.artifactType.is<HdrAssetArtifactType>()) return &artifact;
  }
  return nullptr;
}

}  // namespace vorlane
