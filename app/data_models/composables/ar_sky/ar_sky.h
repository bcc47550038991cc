#pragma once

// A capture of the light around the device, processed by the service into lighting files.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>
#include <QString>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/utils/instant.h"

namespace vorlane {

struct HdrAssetArtifactType {
  static constexpr std::string_view kName = "hdrAsset", kText = "hdr_asset";
};
struct MaskAssetArtifactType {
  static constexpr std::string_view kName = "maskAsset", kText = "mask_asset";
};
struct DiffuseIrradianceCubemapArtifactType {
  static constexpr std::string_view kName = "diffuseIrradianceCubemap", kText = "diffuse_irradiance_cubemap";
};
struct SpecularIrradianceCubemapArtifactType {
  static constexpr std::string_view kName = "specularIrradianceCubemap", kText = "specular_irradiance_cubemap";
};
struct UnknownARSkyArtifactType {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

// Carried as one text in an artifact ("hdr_asset"). A kind the app does not know is kept and
// written back, so a cached version keeps the service's code.
class ARSkyArtifactType : public record::TextUnion<ARSkyArtifactType, HdrAssetArtifactType, MaskAssetArtifactType,
                                                   DiffuseIrradianceCubemapArtifactType,
                                                   SpecularIrradianceCubemapArtifactType, UnknownARSkyArtifactType> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "ARSkyArtifactType";
  static constexpr bool kKeepsUnknownText = true;

  static ARSkyArtifactType hdrAsset() { return HdrAssetArtifactType{}; }
  static ARSkyArtifactType maskAsset() { return MaskAssetArtifactType{}; }
  static ARSkyArtifactType diffuseIrradianceCubemap() { return DiffuseIrradianceCubemapArtifactType{}; }
  static ARSkyArtifactType specularIrradianceCubemap() { return SpecularIrradianceCubemapArtifactType{}; }
  static ARSkyArtifactType unknown() { return UnknownARSkyArtifactType{}; }

  template <class Hdr, class Mask, class Diffuse, class Specular, class Unknown>
  decltype(auto) when(Hdr&& hdrAssetHandler, Mask&& maskAssetHandler, Diffuse&& diffuseHandler,
                      Specular&& specularHandler, Unknown&& unknownHandler) const {
    return map([&](const HdrAssetArtifactType&) { return hdrAssetHandler(); },
               [&](const MaskAssetArtifactType&) { return maskAssetHandler(); },
               [&](const DiffuseIrradianceCubemapArtifactType&) { return diffuseHandler(); },
               [&](const SpecularIrradianceCubemapArtifactType&) { return specularHandler(); },
               [&](const UnknownARSkyArtifactType&) { return unknownHandler(); });
  }
};

struct ARSkyArtifact {
  ARSkyArtifactType artifactType;
  Instant createdAt{};
  std::string downloadUrl;
  Instant downloadExpire{};
  // Base64 of the file's MD5.
  std::string checksum;

  static constexpr std::string_view kName = "ARSkyArtifact";
  VORLANE_VALUE_RECORD(ARSkyArtifact)

  // The file in the scene folder's "light_captures"; only forms the path (always ".hdr").
  QCoro::Task<QString> blendScenePath(QString sceneFolder) const;
  QString blendSceneFilePath(const QString& sceneFolder) const;
  // The file in the dependencies folder (given with its trailing separator), ".hdr" whatever the
  // kind: callers ask it of the HDR artifact. Invalid Base64 raises FormatError.
  QString depsPath(const QString& depsFolder) const;
};

struct DeviceExposureConfig {
  double duration = 0.0;
  double iso = 0.0;

  static constexpr std::string_view kName = "DeviceExposureConfig";
  VORLANE_VALUE_RECORD(DeviceExposureConfig)
};

// The camera settings and pose of the capture, passed on as received.
struct ARSkyCaptureConfig {
  DeviceExposureConfig deviceExposureConfig;
  std::vector<double> initialForwardVector;
  std::vector<double> initialPositionVector;
  std::optional<std::vector<double>> sunDirectionForwardVector;
  std::optional<double> chromaticityX;
  std::optional<double> chromaticityY;
  std::optional<double> temperature;
  std::optional<double> tint;

  static constexpr std::string_view kName = "ARSkyCaptureConfig";
  VORLANE_VALUE_RECORD(ARSkyCaptureConfig)
};

struct DefaultARSkyStatus {
  static constexpr std::string_view kName = "defaultStatus", kText = "defaultStatus";
};
struct QueuedARSkyStatus {
  static constexpr std::string_view kName = "queuedStatus", kText = "queuedStatus";
};
struct ProcessingARSkyStatus {
  static constexpr std::string_view kName = "processingStatus", kText = "processingStatus";
  std::string processingStage;
  VORLANE_RECORD_FIELDS
};
struct FailedARSkyStatus {
  static constexpr std::string_view kName = "failedStatus", kText = "failedStatus";
};
struct UnknownARSkyStatus {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

class ARSkyStatus : public record::RecordUnion<ARSkyStatus, DefaultARSkyStatus, QueuedARSkyStatus,
                                               ProcessingARSkyStatus, FailedARSkyStatus, UnknownARSkyStatus> {
 public:
  static constexpr std::string_view kName = "ARSkyStatus";
  static constexpr std::string_view kKey = "__typename";
  VORLANE_RECORD_UNION(ARSkyStatus)

  static ARSkyStatus defaultStatus() { return DefaultARSkyStatus{}; }
  static ARSkyStatus queuedStatus() { return QueuedARSkyStatus{}; }
  static ARSkyStatus processingStatus(std::string stage) { return ProcessingARSkyStatus{std::move(stage)}; }
  static ARSkyStatus failedStatus() { return FailedARSkyStatus{}; }
  static ARSkyStatus unknown() { return UnknownARSkyStatus{}; }
};

struct ARSky {
  std::string uid;
  ARSkyStatus status;
  std::vector<ARSkyArtifact> artifacts;
  ARSkyCaptureConfig arSkyCaptureConfig;

  static constexpr std::string_view kName = "ARSky";
  VORLANE_VALUE_RECORD(ARSky)

  // The first HDR artifact in list order; a sky without one has no HDR file.
  const ARSkyArtifact* hdrArtifact() const;
};

}  // namespace vorlane
