#pragma once

// Which files a version or a take needs and under which names they lie in the dependencies folder.
// Pure: whether they are there is the storage's question (app/storage/dep_files.h).

#include <QString>

#include <vector>

#include "app/data_models/common/file_download_request.h"
#include "app/data_models/composables/composable_version.h"
#include "app/data_models/takes/take.h"

namespace vorlane {

class DepHelpers {
 public:
  DepHelpers() = delete;

  static QString depPath(const FileDownloadRequest& request, const QString& depsFolder);
  static QString getExtractedDepPath(const QString& checksum, const QString& depsFolder);

  // HDR of the sky capture, environment mesh, scene source, then the deltas in order; empty for
  // anything but a testing or ready Blender scene.
  static std::vector<FileDownloadRequest> getComposableDeps(const ComposableVersion& version);
  static std::vector<FileDownloadRequest> getEnvironmentDeps(const ComposableEnvironmentScan& scan);
  static std::vector<FileDownloadRequest> getARSkyDeps(const ARSky& sky);
  // What a take of this version needs of the version itself: the sky's HDR file, if any.
  static std::vector<FileDownloadRequest> getTakeCvDeps(const ComposableVersion& version);

  // A still or video take's own files, in download order: matte of the take's kind, frame data,
  // backplate, audio (video), depth and human depth (zips of a video take name their unpack folder
  // in `depsFolder`). A file without address, checksum or expiry is left out. Empty for placeholder
  // and unknown takes.
  static std::vector<FileDownloadRequest> getTakeDeps(const Take& take, const QString& depsFolder);
};

}  // namespace vorlane
