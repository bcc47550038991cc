#pragma once

// A take, the full record the take detail returns, the event stream pushes and the local cache
// keeps: written with the service's keys in its order, so a cached copy reads back equal and live
// partial updates merge into it.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_models/common/file_download_request.h"
#include "app/data_models/common/value_record.h"
#include "app/data_models/common/vector2_int.h"
#include "app/data_models/takes/take_artifact.h"
#include "app/data_models/takes/take_kinds.h"
#include "app/data_models/takes/take_status.h"
#include "app/data_models/takes/take_type.h"
#include "app/utils/instant.h"

namespace vorlane {

// A list whose elements may be null.
struct NullableTextListCodec {};

struct TakeConfig {
  bool autoRender = false;
  std::optional<std::vector<std::optional<std::string>>> experimentalFeatures{};

  static constexpr std::string_view kName = "TakeConfig";
  VORLANE_VALUE_RECORD(TakeConfig)
};

struct FrameSettings {
  TakeOrientation orientation{};
  // The backplate's pixel size.
  Vector2Int backplateResolution{};
  double animationTimeOffset = 0;
  TakeOrientationCaptureDirection orientationCaptureDirection{};
  Vector2Int aspectRatio{};
  std::int64_t frameRate = 0;

  static constexpr std::string_view kName = "FrameSettings";
  VORLANE_VALUE_RECORD(FrameSettings)

  // "Portrait" or "Landscape".
  std::string orientationString() const;
};

struct Take {
  std::int64_t id = 0;
  std::string uid;
  std::int64_t contentVersion = 0;
  std::int64_t sequenceNumber = 0;
  std::optional<std::string> name{};
  TakeType takeType{};
  TakeStatus status{};
  Instant createdAt{};
  Instant updatedAt{};
  FrameSettings frameSettings{};
  std::int64_t composableId = 0;
  std::int64_t composableVersionId = 0;
  TakeConfig takeConfig{};
  std::optional<std::int64_t> thumbnailRenderId{};
  std::optional<std::int64_t> defaultRenderId{};
  double defaultRenderFlowConsumed = 0;
  std::int64_t renderCount = 0;
  std::vector<TakeArtifact> artifacts{};
  std::string sceneName;

  static constexpr std::string_view kName = "Take";
  VORLANE_VALUE_RECORD(Take)

  // The name given, else "Take <sequence number>".
  std::string takeName() const;
  // "Still • 4K", "Video • 1080p H264", ...
  std::string formatString() const;

  // Where the take's files lie in the dependency folder `depsPath` (ending in "/"). They only
  // compute: callers test existence. A file the record lacks, or whose checksum or expiry is
  // missing, gives none. A take kind without such a file raises "unhandled <take type>".
  std::optional<QString> getFrameData(const QString& depsPath) const;
  std::optional<QString> getBackplatePath(const QString& depsPath) const;
  std::optional<QString> getBackplateAudioPath(const QString& depsPath) const;
  // For a video take: the zip, or with `getUnzippedPath` its unpack folder (plus "/" and
  // `appendToUnzippedPath` when given). A still take ignores both and gives the EXR file.
  std::optional<QString> getDepthPath(const QString& depsPath, bool getUnzippedPath = false,
                                      const std::optional<QString>& appendToUnzippedPath = std::nullopt) const;
  std::optional<QString> getHumanDepthPath(const QString& depsPath, bool getUnzippedPath = false,
                                           const std::optional<QString>& appendToUnzippedPath = std::nullopt) const;
  // The first still or video matte among the artifacts; any take kind.
  std::optional<QString> getHumanMattePath(const QString& depsPath) const;

  // The download requests behind those paths, none where the file is not available (a checksum not Base64 names
  // none). Zips name their unpack folder inside `depsPath`. Same failures as the getters.
  std::optional<FileDownloadRequest> frameDataRequest() const;
  std::optional<FileDownloadRequest> backplateRequest() const;
  std::optional<FileDownloadRequest> backplateAudioRequest() const;
  std::optional<FileDownloadRequest> depthRequest(const QString& depsPath) const;
  std::optional<FileDownloadRequest> humanDepthRequest(const QString& depsPath) const;
  // The first matte of `artifactType`, or of either matte kind when none is given.
  std::optional<FileDownloadRequest> humanMatteRequest(const std::optional<TakeArtifactType>& artifactType = {}) const;

  bool isStill() const { return takeType.is<StillARTakeType>(); }
  bool isVideo() const { return takeType.is<VideoARTakeType>(); }
};

}  // namespace vorlane
