/*
 * Reads and writes takes, and works out which files a take has to download and where they belong
 * on disk. The request methods pick the checksum, address and expiry for the take's kind and
 * return a FileDownloadRequest, or nothing when a part is missing. The path methods build on those
 * requests, so a file's download and its path come from the same data. Kinds that have no such
 * file end in a thrown logic_error, so callers need to know the kind before asking; the human
 * matte, looked up among the artifacts, is the exception.
 */
#include "app/data_models/takes/take.h"

#include <stdexcept>
#include <utility>

#include "app/data_models/common/value_record_impl.h"
#include "app/utils/path_helpers.h"

namespace vorlane::record::detail {

// Experimental feature lists may hold nulls, which the general list reader refuses.
template <>
struct Codec<std::vector<std::optional<std::string>>, NullableTextListCodec> {
  // A null becomes an empty optional in the same position, so length and order survive: ["a",
  // null] reads as two entries, the second without a value.
  static std::vector<std::optional<std::string>> read(const Json& v) {
    if (!v.is_array()) wrongType(v, "list");
    std::vector<std::optional<std::string>> out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (v[i].is_null()) {
        // With no arguments this adds an empty optional, which is distinct from an empty string.
        out.emplace_back();
        continue;
      }
      if (!v[i].is_string()) {
        // The path names the offending entry: ["a", null, 5] fails at "[2]".
        throw JsonReadError("[" + std::to_string(i) + "]", {}, "expected string, got " + json::typeNameOf(v[i]));
      }
      out.emplace_back(v[i].get<std::string>());
    }
    return out;
  }
  static Json write(const std::vector<std::optional<std::string>>& v) {
    Json out = Json::array();
    // Both branches are spelled as Json because the conditional needs one common type. An empty
    // optional goes back to null, so reading the output restores the same list.
    for (const auto& e : v) out.push_back(e ? Json(*e) : Json(nullptr));
    return out;
  }
};

}  // namespace vorlane::record::detail

namespace vorlane {

VORLANE_DEFINE_RECORD_UNION(TakeArtifactType)

constexpr auto TakeArtifact::fields() {
  using R = TakeArtifact;
  // Each download address in these tables carries the signedUrl() mark, so give it to a newly
  // added one as well.
  return std::tuple{record::field("download_url", &R::downloadUrl).signedUrl(),
                    record::field("download_expire", &R::downloadExpire), record::field("checksum", &R::checksum),
                    record::field("artifact_type", &R::artifactType)};
}
VORLANE_DEFINE_VALUE_RECORD(TakeArtifact)

constexpr auto StillARTakeType::fields() {
  using R = StillARTakeType;
  // The service puts the address before the checksum in the two depth files.
  return std::tuple{record::field("frame_data_checksum", &R::frameDataChecksum),
                    record::field("frame_data_download_url", &R::frameDataDownloadUrl).signedUrl(),
                    record::field("frame_data_download_expire", &R::frameDataDownloadExpire),
                    record::field("still_ar_backplate_checksum", &R::stillArBackplateChecksum),
                    record::field("still_ar_backplate_download_url", &R::stillArBackplateDownloadUrl).signedUrl(),
                    record::field("still_ar_backplate_download_expire", &R::stillArBackplateDownloadExpire),
                    record::field("still_ar_depth_download_url", &R::stillArDepthDownloadUrl).signedUrl(),
                    record::field("still_ar_depth_checksum", &R::stillArDepthChecksum),
                    record::field("still_ar_depth_download_expire", &R::stillArDepthDownloadExpire),
                    record::field("still_ar_human_depth_download_url", &R::stillArHumanDepthDownloadUrl).signedUrl(),
                    record::field("still_ar_human_depth_checksum", &R::stillArHumanDepthChecksum),
                    record::field("still_ar_human_depth_download_expire", &R::stillArHumanDepthDownloadExpire),
                    record::field("human_occlusion", &R::humanOcclusion)};
}

constexpr auto VideoARTakeType::fields() {
  using R = VideoARTakeType;
  // Unlike a still, a video also has a frame count, a record format and an audio file. The format
  // is free text that formatString searches for the codec.
  return std::tuple{record::field("frame_count", &R::frameCount),
                    record::field("record_format", &R::recordFormat),
                    record::field("frame_data_checksum", &R::frameDataChecksum),
                    record::field("frame_data_download_url", &R::frameDataDownloadUrl).signedUrl(),
                    record::field("frame_data_download_expire", &R::frameDataDownloadExpire),
                    record::field("video_ar_backplate_checksum", &R::videoArBackplateChecksum),
                    record::field("video_ar_backplate_download_url", &R::videoArBackplateDownloadUrl).signedUrl(),
                    record::field("video_ar_backplate_download_expire", &R::videoArBackplateDownloadExpire),
                    record::field("video_ar_audio_checksum", &R::videoArAudioChecksum),
                    record::field("video_ar_audio_download_url", &R::videoArAudioDownloadUrl).signedUrl(),
                    record::field("video_ar_audio_download_expire", &R::videoArAudioDownloadExpire),
                    record::field("video_ar_depth_checksum", &R::videoArDepthChecksum),
                    record::field("video_ar_depth_download_url", &R::videoArDepthDownloadUrl).signedUrl(),
                    record::field("video_ar_depth_download_expire", &R::videoArDepthDownloadExpire),
                    record::field("video_ar_human_depth_checksum", &R::videoArHumanDepthChecksum),
                    record::field("video_ar_human_depth_download_url", &R::videoArHumanDepthDownloadUrl).signedUrl(),
                    record::field("video_ar_human_depth_download_expire", &R::videoArHumanDepthDownloadExpire),
                    record::field("human_occlusion", &R::humanOcclusion)};
}

constexpr auto PlaceholderTakeType::fields() {
  // A placeholder carries no checksums or addresses, which is why the frame data, backplate, audio
  // and depth requests throw for it.
  return std::tuple{record::field("placeholder_type", &PlaceholderTakeType::placeholderType)};
}
VORLANE_DEFINE_RECORD_UNION(TakeType)

constexpr auto TakeConfig::fields() {
  using R = TakeConfig;
  // Naming NullableTextListCodec selects the reader defined above; without it the general list
  // reader would refuse a list with nulls.
  return std::tuple{record::field("auto_render", &R::autoRender),
                    record::field<NullableTextListCodec>("experimental_features", &R::experimentalFeatures)};
}
VORLANE_DEFINE_VALUE_RECORD(TakeConfig)

constexpr auto FrameSettings::fields() {
  using R = FrameSettings;
  return std::tuple{record::field("orientation", &R::orientation),
                    record::field("backplate_resolution", &R::backplateResolution),
                    record::field("animation_time_offset", &R::animationTimeOffset),
                    record::field("orientation_capture_direction", &R::orientationCaptureDirection),
                    record::field("aspect_ratio", &R::aspectRatio),
                    record::field("frame_rate", &R::frameRate)};
}
VORLANE_DEFINE_VALUE_RECORD(FrameSettings)

constexpr auto Take::fields() {
  using T = Take;
  return std::tuple{record::field("id", &T::id),
                    record::field("uid", &T::uid),
                    record::field("content_version", &T::contentVersion),
                    record::field("sequence_number", &T::sequenceNumber),
                    record::field("name", &T::name),
                    record::field("take_type", &T::takeType),
                    record::field("status", &T::status),
                    record::field("created_at", &T::createdAt),
                    record::field("updated_at", &T::updatedAt),
                    record::field("frame_settings", &T::frameSettings),
                    record::field("composable_id", &T::composableId),
                    record::field("composable_version_id", &T::composableVersionId),
                    record::field("take_config", &T::takeConfig),
                    record::field("thumbnail_render_id", &T::thumbnailRenderId),
                    record::field("default_render_id", &T::defaultRenderId),
                    record::field("default_render_flow_consumed", &T::defaultRenderFlowConsumed),
                    record::field("render_count", &T::renderCount),
                    record::field("artifacts", &T::artifacts),
                    record::field("scene_name", &T::sceneName)};
}
VORLANE_DEFINE_VALUE_RECORD(Take)

namespace take_record {
namespace {

// The two lists are parallel: constructors[i] names values[i]. They must have the same length and
// order, as values is indexed without a check of its own.
template <class U>
U fromRuntimeType(const Json& json, const std::vector<std::string>& constructors, const std::vector<U>& values) {
  const std::string name = json::unionType(json, U::kName, constructors);
  for (std::size_t i = 0; i < constructors.size(); ++i) {
    if (constructors[i] == name) return values[i];
  }
  // Reached when the name is in none of the entries, so the function never returns without a
  // value.
  throw JsonReadError("runtimeType", std::string(U::kName), "Invalid union type \"" + name + "\"!");
}

// [[noreturn]] lets the request methods end with this call and no return after it. It throws
// logic_error because asking a kind for a file it can't have is a mistake in the caller, not bad
// data.
[[noreturn]] void unhandledKind(const TakeType& type) { throw std::logic_error("unhandled " + type.toString()); }

QString qText(const std::string& text) { return QString::fromStdString(text); }

// The dependency folder names a file by its checksum: one that is not Base64 names none.
bool checksumNamesFile(const std::string& checksum) {
  // The conversion is run only to see whether it throws, and its result is dropped. Only
  // FormatError counts as a no; any other exception passes through.
  try {
    (void)base64ToHex(QString::fromStdString(checksum));
    return true;
  } catch (const FormatError&) {
    return false;
  }
}

// A file is there to fetch only with its address, a checksum that names it and its expiry.
std::optional<FileDownloadRequest> fileRequest(const std::optional<std::string>& checksum,
                                               const std::optional<std::string>& url,
                                               const std::optional<Instant>& expiry, FileDownloadType type) {
  // The presence tests come first so that the checksum is dereferenced only when it is set. The
  // expiry just has to be there: it isn't compared with the current time, so an expired address
  // still gives a request.
  if (!checksum || !url || !expiry || !checksumNamesFile(*checksum)) return std::nullopt;
  return FileDownloadRequest{*checksum, std::move(type), *url, *expiry};
}

// A file request that also says where to unpack. The folder is derived from the checksum under
// depsPath, like the path of the zip itself.
std::optional<FileDownloadRequest> zipRequest(const std::optional<std::string>& checksum,
                                              const std::optional<std::string>& url,
                                              const std::optional<Instant>& expiry, const QString& depsPath) {
  std::optional<FileDownloadRequest> request = fileRequest(checksum, url, expiry, FileDownloadType::zip());
  // The checksum can be dereferenced here because a request exists only when fileRequest found
  // one.
  if (request) request->extractZipPath = checksumToFileDirectory(qText(*checksum), depsPath).toStdString();
  return request;
}

std::optional<QString> filePath(const std::optional<FileDownloadRequest>& request, const QString& depsPath) {
  if (!request) return std::nullopt;
  // The extension comes from the request's file type, so the path matches the kind of file that is
  // downloaded. It is a string_view, hence the explicit size: its end needn't be marked by a null
  // character.
  const std::string_view ext = getExtension(request->fileType);
  return checksumToFilePath(qText(request->checksum), depsPath,
                            QString::fromUtf8(ext.data(), static_cast<qsizetype>(ext.size())));
}

// The zip itself, or its unpack folder with an optional entry inside it.
std::optional<QString> zipPath(const std::optional<FileDownloadRequest>& request, const QString& depsPath,
                               bool getUnzippedPath, const std::optional<QString>& appendToUnzippedPath) {
  if (!request) return std::nullopt;
  // Without getUnzippedPath the answer is the zip file's own path, and appendToUnzippedPath is
  // ignored.
  if (!getUnzippedPath) return filePath(request, depsPath);
  // extractZipPath is filled in by zipRequest and not by fileRequest, so pass only requests made
  // by zipRequest when asking for the folder.
  QString folder = qText(*request->extractZipPath);
  // The separator is added here, so pass the entry without a leading slash: folder "deps/ab" and
  // entry "0.exr" give "deps/ab/0.exr".
  if (appendToUnzippedPath) folder += QLatin1Char('/') + *appendToUnzippedPath;
  return folder;
}

}  // namespace
}  // namespace take_record

TakeOrientation TakeOrientation::fromRuntimeTypeJson(const Json& json) {
  // Names and values pair by position: "landscape" is entry 1 and gives landscape().
  return take_record::fromRuntimeType<TakeOrientation>(json, {"portrait", "landscape"}, {portrait(), landscape()});
}

TakeOrientationCaptureDirection TakeOrientationCaptureDirection::fromRuntimeTypeJson(const Json& json) {
  return take_record::fromRuntimeType<TakeOrientationCaptureDirection>(json, {"up", "down"}, {up(), down()});
}

TakePlaceholderType TakePlaceholderType::fromRuntimeTypeJson(const Json& json) {
  // "unknown" has to be spelled out in the JSON like the other two; the lookup has no fallback to
  // it.
  return take_record::fromRuntimeType<TakePlaceholderType>(json, {"stillAr", "videoAr", "unknown"},
                                                           {stillAr(), videoAr(), unknown()});
}

std::string FrameSettings::orientationString() const {
  // Whatever isn't portrait is called Landscape, so a further orientation would need its own case
  // here.
  return orientation.is<TakeOrientationPortrait>() ? "Portrait" : "Landscape";
}

// Only an absent name falls back to the number, so sequence number 7 gives "Take 7". A name that
// is present but empty is returned as it is.
std::string Take::takeName() const { return name ? *name : "Take " + std::to_string(sequenceNumber); }

// Joins the kind, the resolution and, for video, the codec. A ProRes video with a backplate y of
// 3840 reads "Video • 4K ProRes", and a still with y of 1920 reads "Still • 1080p".
std::string Take::formatString() const {
  const std::string bullet = " \u2022 ";
  std::string out = takeType.map([](const StillARTakeType&) { return std::string("Still"); },
                                 [](const VideoARTakeType&) { return std::string("Video"); },
                                 [](const PlaceholderTakeType&) { return std::string("Placeholder"); },
                                 [](const UnknownTakeType&) { return std::string("Unknown"); });
  out += bullet;
  // The limit is exclusive: 1920 still counts as 1080p, and 1921 is the first value shown as 4K.
  out += frameSettings.backplateResolution.y > 1920 ? "4K" : "1080p";
  if (const auto* video = takeType.as<VideoARTakeType>()) {
    // The search is case-sensitive, and any format without "ProRes" in it, an empty one included,
    // is shown as H264.
    out += video->recordFormat.find("ProRes") != std::string::npos ? " ProRes" : " H264";
  }
  return out;
}

// An empty result means that the take's kind has frame data but its checksum, address or expiry is
// missing or unusable. A placeholder or unknown take throws instead.
std::optional<FileDownloadRequest> Take::frameDataRequest() const {
  if (const auto* still = takeType.as<StillARTakeType>()) {
    return take_record::fileRequest(still->frameDataChecksum, still->frameDataDownloadUrl,
                                    still->frameDataDownloadExpire, FileDownloadType::json());
  }
  if (const auto* video = takeType.as<VideoARTakeType>()) {
    return take_record::fileRequest(video->frameDataChecksum, video->frameDataDownloadUrl,
                                    video->frameDataDownloadExpire, FileDownloadType::json());
  }
  take_record::unhandledKind(takeType);
}

// The file type follows the kind: a PNG image for a still, an MP4 for a video. It also decides the
// extension in getBackplatePath.
std::optional<FileDownloadRequest> Take::backplateRequest() const {
  if (const auto* still = takeType.as<StillARTakeType>()) {
    return take_record::fileRequest(still->stillArBackplateChecksum, still->stillArBackplateDownloadUrl,
                                    still->stillArBackplateDownloadExpire, FileDownloadType::png());
  }
  if (const auto* video = takeType.as<VideoARTakeType>()) {
    return take_record::fileRequest(video->videoArBackplateChecksum, video->videoArBackplateDownloadUrl,
                                    video->videoArBackplateDownloadExpire, FileDownloadType::mp4());
  }
  take_record::unhandledKind(takeType);
}

// Only video has sound. A still throws here just as a placeholder does, so check the kind first
// rather than expect an empty result.
std::optional<FileDownloadRequest> Take::backplateAudioRequest() const {
  if (const auto* video = takeType.as<VideoARTakeType>()) {
    return take_record::fileRequest(video->videoArAudioChecksum, video->videoArAudioDownloadUrl,
                                    video->videoArAudioDownloadExpire, FileDownloadType::wav());
  }
  take_record::unhandledKind(takeType);
}

// A still has one EXR file, while a video's depth comes as a zip to be unpacked. depsPath serves
// only to place the unpack folder and has no effect for a still.
std::optional<FileDownloadRequest> Take::depthRequest(const QString& depsPath) const {
  if (const auto* still = takeType.as<StillARTakeType>()) {
    return take_record::fileRequest(still->stillArDepthChecksum, still->stillArDepthDownloadUrl,
                                    still->stillArDepthDownloadExpire, FileDownloadType::exr());
  }
  if (const auto* video = takeType.as<VideoARTakeType>()) {
    return take_record::zipRequest(video->videoArDepthChecksum, video->videoArDepthDownloadUrl,
                                   video->videoArDepthDownloadExpire, depsPath);
  }
  take_record::unhandledKind(takeType);
}

// Splits by kind as depthRequest does, but over the human depth members.
std::optional<FileDownloadRequest> Take::humanDepthRequest(const QString& depsPath) const {
  if (const auto* still = takeType.as<StillARTakeType>()) {
    return take_record::fileRequest(still->stillArHumanDepthChecksum, still->stillArHumanDepthDownloadUrl,
                                    still->stillArHumanDepthDownloadExpire, FileDownloadType::exr());
  }
  if (const auto* video = takeType.as<VideoARTakeType>()) {
    return take_record::zipRequest(video->videoArHumanDepthChecksum, video->videoArHumanDepthDownloadUrl,
                                   video->videoArHumanDepthDownloadExpire, depsPath);
  }
  take_record::unhandledKind(takeType);
}

// Returns the first usable matte in list order. It looks at the artifacts and not at the take's
// kind, so it gives an empty result where the other requests would throw.
std::optional<FileDownloadRequest> Take::humanMatteRequest(const std::optional<TakeArtifactType>& artifactType) const {
  for (const TakeArtifact& artifact : artifacts) {
    const bool still = artifact.artifactType.is<HumanMatteStillTakeArtifactType>();
    const bool video = artifact.artifactType.is<HumanMatteVideoTakeArtifactType>();
    if (!still && !video) continue;
    // Without an artifactType both still and video mattes qualify; with one, only an equal type
    // does.
    if (artifactType && !(artifact.artifactType == *artifactType)) continue;
    // A checksum that can't name a file skips this artifact alone, and a later one may still be
    // chosen.
    if (!take_record::checksumNamesFile(artifact.checksum)) continue;
    // The address and expiry aren't optional in an artifact, so there is no presence test as in
    // fileRequest.
    return FileDownloadRequest{artifact.checksum, still ? FileDownloadType::png() : FileDownloadType::mp4(),
                               artifact.downloadUrl, artifact.downloadExpire};
  }
  return std::nullopt;
}

std::optional<QString> Take::getFrameData(const QString& depsPath) const {
  // The path depends on the whole request: a take with a checksum but no address gets no path
  // either.
  return take_record::filePath(frameDataRequest(), depsPath);
}

std::optional<QString> Take::getBackplatePath(const QString& depsPath) const {
  return take_record::filePath(backplateRequest(), depsPath);
}

std::optional<QString> Take::getBackplateAudioPath(const QString& depsPath) const {
  return take_record::filePath(backplateAudioRequest(), depsPath);
}

std::optional<QString> Take::getDepthPath(const QString& depsPath, bool getUnzippedPath,
                                          const std::optional<QString>& appendToUnzippedPath) const {
  // Only a video has a zip, so the unpack options matter only in this branch. The request made
  // here comes from zipRequest, which is what zipPath needs to find the folder.
  if (isVideo()) return take_record::zipPath(depthRequest(depsPath), depsPath, getUnzippedPath, appendToUnzippedPath);
  // Stills get their EXR path here, and kinds without depth throw inside depthRequest.
  return take_record::filePath(depthRequest(depsPath), depsPath);
}

std::optional<QString> Take::getHumanDepthPath(const QString& depsPath, bool getUnzippedPath,
                                               const std::optional<QString>& appendToUnzippedPath) const {
  // The same rule as in getDepthPath: the unpack options apply to video and are ignored for a
  // still.
  if (isVideo())
    return take_record::zipPath(humanDepthRequest(depsPath), depsPath, getUnzippedPath, appendToUnzippedPath);
  return take_record::filePath(humanDepthRequest(depsPath), depsPath);
}

std::optional<QString> Take::getHumanMattePath(const QString& depsPath) const {
  // Called without a type, so the first usable matte counts, be it still or video, and the
  // extension follows from which one it is.
  return take_record::filePath(humanMatteRequest(), depsPath);
}

}  // namespace vorlane
