// The AR sky records, from their field lists.

#include "app/data_models/composables/ar_sky/ar_sky.h"
#include "app/data_models/common/value_record_impl.h"
#include "app/utils/path_helpers.h"

#include <QDir>

namespace vorlane {

// The return type is deduced, so this body has to stand above the first code in the file that
// calls it. The same holds for each field list below.
constexpr auto ARSkyArtifact::fields() {
  return std::tuple{record::field("artifact_type", &ARSkyArtifact::artifactType),
                    record::field("created_at", &ARSkyArtifact::createdAt),
                    record::field("download_url", &ARSkyArtifact::downloadUrl).signedUrl(),
                    record::field("download_expire", &ARSkyArtifact::downloadExpire),
                    record::field("checksum", &ARSkyArtifact::checksum)};
}
VORLANE_DEFINE_VALUE_RECORD(ARSkyArtifact)

constexpr auto DeviceExposureConfig::fields() {
  return std::tuple{record::field("duration", &DeviceExposureConfig::duration),
                    record::field("iso", &DeviceExposureConfig::iso)};
}
VORLANE_DEFINE_VALUE_RECORD(DeviceExposureConfig)

constexpr auto ARSkyCaptureConfig::fields() {
  using C = ARSkyCaptureConfig;
  // The two initial vectors are plain lists and nothing here checks their length, so code that
  // indexes them has to test the size first. The last five entries are optional members.
  return std::tuple{record::field("device_exposure_config", &C::deviceExposureConfig),
                    record::field("initial_forward_vector", &C::initialForwardVector),
                    record::field("initial_position_vector", &C::initialPositionVector),
                    record::field("sun_direction_forward_vector", &C::sunDirectionForwardVector),
                    record::field("chromaticity_x", &C::chromaticityX),
                    record::field("chromaticity_y", &C::chromaticityY),
                    record::field("temperature", &C::temperature),
                    record::field("tint", &C::tint)};
}
VORLANE_DEFINE_VALUE_RECORD(ARSkyCaptureConfig)

constexpr auto ProcessingARSkyStatus::fields() {
  return std::tuple{record::field("processing_stage", &ProcessingARSkyStatus::processingStage)};
}
// Stands after the field list of the processing kind, the one kind in this union that holds data.
// The other four are empty types, told apart by their texts.
VORLANE_DEFINE_RECORD_UNION(ARSkyStatus)

constexpr auto ARSky::fields() {
  return std::tuple{record::field("uid", &ARSky::uid), record::field("status", &ARSky::status),
                    record::field("artifacts", &ARSky::artifacts),
                    record::field("ar_sky_capture_config", &ARSky::arSkyCaptureConfig)};
}
VORLANE_DEFINE_VALUE_RECORD(ARSky)

QCoro::Task<QString> ARSkyArtifact::blendScenePath(QString sceneFolder) const {
  // There is no co_await here: the work is a plain call to the method below. The folder comes in
  // by value, so the coroutine frame owns its copy and the caller's string may go away.
  QString path = blendSceneFilePath(sceneFolder);
  co_return QString(path);
}

QString ARSkyArtifact::blendSceneFilePath(const QString& sceneFolder) const {
  // QDir::filePath adds the separator, so "/scenes/a" gives "/scenes/a/light_captures" as the
  // folder handed to the path helper.
  return checksumToFilePath2(QString::fromStdString(checksum),
                             QDir(sceneFolder).filePath(QStringLiteral("light_captures")), QStringLiteral(".hdr"));
}

QString ARSkyArtifact::depsPath(const QString& depsFolder) const {
  // The folder is handed on as it came, with no QDir join as in the scene path, hence the need for
  // its trailing separator.
  return checksumToFilePath(QString::fromStdString(checksum), depsFolder, QStringLiteral(".hdr"));
}

// The pointer leads into the artifacts vector, so it holds only while this sky lives and the list
// is left unchanged. Callers must test it for null.
const ARSkyArtifact* ARSky::hdrArtifact() const {
  for (const auto& artifact : artifacts) {
    // For a mask followed by two HDR artifacts, the mask is skipped, the first HDR one is returned
    // and the second is never looked at.
    if (artifact.artifactType.is<HdrAssetArtifactType>()) return &artifact;
  }
  return nullptr;
}

}  // namespace vorlane
