/*
 * Lists the downloads that a version or a take needs and derives local paths from their checksums.
 * For versions, the checksum, address and expiry are copied out of the records into requests; for
 * takes, the take builds its own requests and this code only selects and orders them. The list for
 * a version is put together from the smaller ones for sky and scan, followed by the scene's files.
 * No state is kept between calls.
 */
#include "app/data_models/composables/dep_helpers.h"

#include <string>
#include <utility>

#include "app/utils/path_helpers.h"

namespace vorlane {

namespace {

// Filled by position: checksum and address are both strings, so a swapped pair would compile
// unnoticed.
FileDownloadRequest depRequest(const std::string& checksum, FileDownloadType type, const std::string& url,
                               Instant expiry) {
  return FileDownloadRequest{checksum, std::move(type), url, expiry};
}

// The files of a testing or ready Blender scene status, in order: source, then the deltas.
template <class Status>
void appendBlendFiles(const Status& status, std::vector<FileDownloadRequest>& deps) {
  // A template because the testing and ready statuses are separate types that share these member
  // names.
  deps.push_back(depRequest(status.blendSrcChecksum, FileDownloadType::tarZst(), status.blendSrcDownloadUrl,
                            status.blendSrcDownloadExpire));
  // The deltas keep their list order, which callers are promised.
  for (const BlendDelta& delta : status.blendDeltas) {
    deps.push_back(depRequest(delta.deltaChecksum, FileDownloadType::tarDelta(), delta.deltaDownloadUrl,
                              delta.deltaDownloadExpire));
  }
}

}  // namespace

QString DepHelpers::depPath(const FileDownloadRequest& request, const QString& depsFolder) {
  // The length is passed along with the pointer, so the extension need not end in a zero byte.
  return checksumToFilePath(QString::fromStdString(request.checksum), depsFolder,
                            QString::fromUtf8(getExtension(request.fileType).data(),
                                              static_cast<qsizetype>(getExtension(request.fileType).size())));
}

QString DepHelpers::getExtractedDepPath(const QString& checksum, const QString& depsFolder) {
  // Depends on the checksum and folder alone; no file type or extension enters into it.
  return checksumToFileDirectory(checksum, depsFolder);
}

std::vector<FileDownloadRequest> DepHelpers::getEnvironmentDeps(const ComposableEnvironmentScan& scan) {
  return {depRequest(scan.meshChecksum, FileDownloadType::glb(), scan.meshDownloadUrl, scan.meshDownloadExpire)};
}

std::vector<FileDownloadRequest> DepHelpers::getARSkyDeps(const ARSky& sky) {
  const ARSkyArtifact* hdr = sky.hdrArtifact();
  // A sky without an HDR image is no error, it just needs no download.
  if (!hdr) return {};
  return {depRequest(hdr->checksum, FileDownloadType::hdr(), hdr->downloadUrl, hdr->downloadExpire)};
}

std::vector<FileDownloadRequest> DepHelpers::getTakeCvDeps(const ComposableVersion& version) {
  return version.arSky ? getARSkyDeps(*version.arSky) : std::vector<FileDownloadRequest>{};
}

std::vector<FileDownloadRequest> DepHelpers::getComposableDeps(const ComposableVersion& version) {
  const auto* scene = version.composableType.as<SceneComposableType>();
  const auto* blender = scene ? scene->sceneType.as<BlenderSceneType>() : nullptr;
  if (!blender) return {};
  const auto* testing = blender->blendSceneStatus.as<TestingBlendSceneStatus>();
  const auto* ready = blender->blendSceneStatus.as<ReadyBlendSceneStatus>();
  // At most one of the two pointers is set, so exactly one of the appends below runs.
  if (!testing && !ready) return {};

  // A version with a sky image, a scan and two deltas gives five requests: HDR, mesh, source,
  // first delta, second delta.
  std::vector<FileDownloadRequest> deps = getTakeCvDeps(version);
  if (blender->environmentScan) {
    for (FileDownloadRequest& mesh : getEnvironmentDeps(*blender->environmentScan)) deps.push_back(std::move(mesh));
  }
  if (testing) appendBlendFiles(*testing, deps);
  if (ready) appendBlendFiles(*ready, deps);
  return deps;
}

std::vector<FileDownloadRequest> DepHelpers::getTakeDeps(const Take& take, const QString& depsFolder) {
  std::vector<FileDownloadRequest> deps;
  // Drops requests the take could not form, so the list may be shorter than the calls suggest.
  const auto add = [&deps](std::optional<FileDownloadRequest> request) {
    if (request) deps.push_back(std::move(*request));
  };
  if (take.isStill()) {
    add(take.humanMatteRequest(TakeArtifactType::humanMatteStill()));
    add(take.frameDataRequest());
    add(take.backplateRequest());
  } else if (take.isVideo()) {
    add(take.humanMatteRequest(TakeArtifactType::humanMatteVideo()));
    add(take.frameDataRequest());
    add(take.backplateRequest());
    add(take.backplateAudioRequest());
  } else {
    // Leaves before the depth requests, which would otherwise be asked of takes that are neither
    // still nor video.
    return deps;
  }
  // Shared by both kinds and added last, after the audio of a video take.
  add(take.depthRequest(depsFolder));
  add(take.humanDepthRequest(depsFolder));
  return deps;
}

}  // namespace vorlane
