#include "app/data_models/takes/take.h"

#include <stdexcept>
#include <utility>

#include "app/data_models/common/value_record_impl.h"
#include "app/utils/path_helpers.h"

namespace vorlane::record::detail {

// Experimental feature lists may hold nulls, which the general list reader refuses.
template <>
struct Codec<std::vector<std::optional<std::string>>, NullableTextListCodec> {
  static std::vector<std::optional<std::string>> read(const Json& v) {
    if (!v.is_array()) wrongType(v, "list");
    std::vector<std::optional<std::string>> out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (v[i].is_null()) {
        out.emplace_back();
        continue;
      }
      if (!v[i].is_string()) {
        throw JsonReadError("[" + std::to_string(i) + "]", {}, "expected string, got " + json::typeNameOf(v[i]));
      }
      out.emplace_back(v[i].get<std::string>());
    }
    return out;
  }
  static Json write(const std::vector<std::optional<std::string>>& v) {
    Json out = Json::array();
    for (const auto& e : v) out.push_back(e ? Json(*e) : Json(nullptr));
    return out;
  }
};

}  // namespace vorlane::record::detail

namespace vorlane {

VORLANE_DEFINE_RECORD_UNION(TakeArtifactType)
VORLANE_DEFINE_VALUE_RECORD(TakeArtifact)
VORLANE_DEFINE_RECORD_UNION(TakeType)
VORLANE_DEFINE_VALUE_RECORD(TakeConfig)
VORLANE_DEFINE_VALUE_RECORD(FrameSettings)
VORLANE_DEFINE_VALUE_RECORD(Take)

namespace {

template <class U>
U takeFromRuntimeType(const Json& json, const std::vector<std::string>& constructors, const std::vector<U>& values) {
  const std::string name = json::unionType(json, U::kName, constructors);
  for (std::size_t i = 0; i < constructors.size(); ++i) {
    if (constructors[i] == name) return values[i];
  }
  throw JsonReadError("runtimeType", std::string(U::kName), "Invalid union type \"" + name + "\"!");
}

[[noreturn]] void takeUnhandledKind(const TakeType& type) { throw std::logic_error("unhandled " + type.toString()); }

QString takeQText(const std::string& text) { return QString::fromStdString(text); }

// The dependency folder names a file by its checksum: one that is not Base64 names none.
bool takeChecksumNamesFile(const std::string& checksum) {
  try {
    (void)base64ToHex(QString::fromStdString(checksum));
    return true;
  } catch (const FormatError&) {
    return false;
  }
}

// A file is there to fetch only with its address, a checksum that names it and its expiry.
std::optional<FileDownloadRequest> takeFileRequest(const std::optional<std::string>& checksum,
                                            const std::optional<std::string>& url,
                                            const std::optional<Instant>& expiry, FileDownloadType type) {
  if (!checksum || !url || !expiry || !takeChecksumNamesFile(*checksum)) return std::nullopt;
  return FileDownloadRequest{*checksum, std::move(type), *url, *expiry};
}

std::optional<FileDownloadRequest> takeZipRequest(const std::optional<std::string>& checksum,
                                                  const std::optional<std::string>& url,
                                                  const std::optional<Instant>& expiry, const QString& depsPath) {
  std::optional<FileDownloadRequest> request = takeFileRequest(checksum, url, expiry, FileDownloadType::zip());
  if (request) request->extractZipPath = checksumToFileDirectory(takeQText(*checksum), depsPath).toStdString();
  return request;
}

std::optional<QString> takeFilePath(const std::optional<FileDownloadRequest>& request, const QString& depsPath) {
  if (!request) return std::nullopt;
  const std::string_view ext = getExtension(request->fileType);
  return checksumToFilePath(takeQText(request->checksum), depsPath,
                            QString::fromUtf8(ext.data(), static_cast<qsizetype>(ext.size())));
}

// The zip itself, or its unpack folder with an optional entry inside it.
std::optional<QString> takeZipPath(const std::optional<FileDownloadRequest>& request, const QString& depsPath,
                                  bool getUnzippedPath, const std::optional<QString>& appendToUnzippedPath) {
  if (!request) return std::nullopt;
  if (!getUnzippedPath) return takeFilePath(request, depsPath);
  QString folder = takeQText(*request->extractZipPath);
  if (appendToUnzippedPath) folder += QLatin1Char('/') + *appendToUnzippedPath;
  return folder;
}

}  // namespace

TakeOrientation TakeOrientation::fromRuntimeTypeJson(const Json& json) {
  return takeFromRuntimeType<TakeOrientation>(json, {"portrait", "landscape"}, {portrait(), landscape()});
}

TakeOrientationCaptureDirection TakeOrientationCaptureDirection::fromRuntimeTypeJson(const Json& json) {
  return takeFromRuntimeType<TakeOrientationCaptureDirection>(json, {"up", "down"}, {up(), down()});
}

TakePlaceholderType TakePlaceholderType::fromRuntimeTypeJson(const Json& json) {
  return takeFromRuntimeType<TakePlaceholderType>(json, {"stillAr", "videoAr", "unknown"}, {stillAr(), videoAr(), unknown()});
}

std::string FrameSettings::orientationString() const {
  return orientation.is<TakeOrientationPortrait>() ? "Portrait" : "Landscape";
}

std::string Take::takeName() const { return name ? *name : "Take " + std::to_string(sequenceNumber); }

std::string Take::formatString() const {
  const std::string bullet = " \u2022 ";
  std::string out = takeType.map([](const StillARTakeType&) { return std::string("Still"); },
                                 [](const VideoARTakeType&) { return std::string("Video"); },
                                 [](const PlaceholderTakeType&) { return std::string("Placeholder"); },
                                 [](const UnknownTakeType&) { return std::string("Unknown"); });
  out += bullet;
  out += frameSettings.backplateResolution.y > 1920 ? "4K" : "1080p";
  if (const auto* video = takeType.as<VideoARTakeType>()) {
    out += video->recordFormat.find("ProRes") != std::string::npos ? " ProRes" : " H264";
  }
  return out;
}

std::optional<FileDownloadRequest> Take::frameDataRequest() const {
  if (const auto* still = takeType.as<StillARTakeType>()) {
    return takeFileRequest(still->frameDataChecksum, still->frameDataDownloadUrl, still->frameDataDownloadExpire,
                    FileDownloadType::json());
  }
  if (const auto* video = takeType.as<VideoARTakeType>()) {
    return takeFileRequest(video->frameDataChecksum, video->frameDataDownloadUrl, video->frameDataDownloadExpire,
                    FileDownloadType::json());
  }
  takeUnhandledKind(takeType);
}

std::optional<FileDownloadRequest> Take::backplateRequest() const {
  if (const auto* still = takeType.as<StillARTakeType>()) {
    return takeFileRequest(still->stillArBackplateChecksum, still->stillArBackplateDownloadUrl,
                    still->stillArBackplateDownloadExpire, FileDownloadType::png());
  }
  if (const auto* video = takeType.as<VideoARTakeType>()) {
    return takeFileRequest(video->videoArBackplateChecksum, video->videoArBackplateDownloadUrl,
                    video->videoArBackplateDownloadExpire, FileDownloadType::mp4());
  }
  takeUnhandledKind(takeType);
}

std::optional<FileDownloadRequest> Take::backplateAudioRequest() const {
  if (const auto* video = takeType.as<VideoARTakeType>()) {
    return takeFileRequest(video->videoArAudioChecksum, video->videoArAudioDownloadUrl, video->videoArAudioDownloadExpire,
                    FileDownloadType::wav());
  }
  takeUnhandledKind(takeType);
}

std::optional<FileDownloadRequest> Take::depthRequest(const QString& depsPath) const {
  if (const auto* still = takeType.as<StillARTakeType>()) {
    return takeFileRequest(still->stillArDepthChecksum, still->stillArDepthDownloadUrl, still->stillArDepthDownloadExpire,
                    FileDownloadType::exr());
  }
  if (const auto* video = takeType.as<VideoARTakeType>()) {
    return takeZipRequest(video->videoArDepthChecksum, video->videoArDepthDownloadUrl,
                          video->videoArDepthDownloadExpire, depsPath);
  }
  takeUnhandledKind(takeType);
}

std::optional<FileDownloadRequest> Take::humanDepthRequest(const QString& depsPath) const {
  if (const auto* still = takeType.as<StillARTakeType>()) {
    return takeFileRequest(still->stillArHumanDepthChecksum, still->stillArHumanDepthDownloadUrl,
                    still->stillArHumanDepthDownloadExpire, FileDownloadType::exr());
  }
  if (const auto* video = takeType.as<VideoARTakeType>()) {
    return takeZipRequest(video->videoArHumanDepthChecksum, video->videoArHumanDepthDownloadUrl,
                          video->videoArHumanDepthDownloadExpire, depsPath);
  }
  takeUnhandledKind(takeType);
}

std::optional<FileDownloadRequest> Take::humanMatteRequest(const std::optional<TakeArtifactType>& artifactType) const {
  for (const TakeArtifact& artifact : artifacts) {
    const bool still = artifact.artifactType.is<HumanMatteStillTakeArtifactType>();
    const bool video = artifact.artifactType.is<HumanMatteVideoTakeArtifactType>();
    if (!still && !video) continue;
    if (artifactType && !(artifact.artifactType == *artifactType)) continue;
    if (!takeChecksumNamesFile(artifact.checksum)) continue;
    return FileDownloadRequest{artifact.checksum, still ? FileDownloadType::png() : FileDownloadType::mp4(),
                               artifact.downloadUrl, artifact.downloadExpire};
  }
  return std::nullopt;
}

std::optional<QString> Take::getFrameData(const QString& depsPath) const { return takeFilePath(frameDataRequest(), depsPath); }

std::optional<QString> Take::getBackplatePath(const QString& depsPath) const {
  return takeFilePath(backplateRequest(), depsPath);
}

std::optional<QString> Take::getBackplateAudioPath(const QString& depsPath) const {
  return takeFilePath(backplateAudioRequest(), depsPath);
}

std::optional<QString> Take::getDepthPath(const QString& depsPath, bool getUnzippedPath,
                                          const std::optional<QString>& appendToUnzippedPath) const {
  if (isVideo()) return takeZipPath(depthRequest(depsPath), depsPath, getUnzippedPath, appendToUnzippedPath);
  return takeFilePath(depthRequest(depsPath), depsPath);
}

std::optional<QString> Take::getHumanDepthPath(const QString& depsPath, bool getUnzippedPath,
                                               const std::optional<QString>& appendToUnzippedPath) const {
  if (isVideo()) return takeZipPath(humanDepthRequest(depsPath), depsPath, getUnzippedPath, appendToUnzippedPath);
  return takeFilePath(humanDepthRequest(depsPath), depsPath);
}

std::optional<QString> Take::getHumanMattePath(const QString& depsPath) const {
  return takeFilePath(humanMatteRequest(), depsPath);
}

}  // namespace vorlane
