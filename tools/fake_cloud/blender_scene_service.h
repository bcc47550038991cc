#pragma once

// Blender scene versions with real files, and faults of the file downloads.
//   blender-versions/seed {}
//     adds the composable 390 "Blender Workshop" with version 3901 (a source, a sky HDR and a
//     mesh) and 3902 (a source, two deltas, the same HDR and mesh); the fake builds the scene
//     tars itself and writes each source as an HDIFF13 delta from empty content.
//   blender-versions/add {tar_base64 | tar_path, composable_id?, hdr?: true, mesh?: true}
//     a new Blender version (next free id) whose source is made from the given tar.
//   downloads/faults {key?: substring, count?: 1, corrupt: true | cut_after: N |
//                     slow: {chunk_bytes, interval_ms} | no_length: true | status: N}
//     the next `count` file downloads whose storage key holds `key`: bytes flipped, the body cut
//     after N bytes (its full length announced), the body trickled out, the body sent in chunks
//     without a length, or an error status instead of the file.
// Every file is served at a signed address of the storage host.

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

struct DownloadFault {
  std::string keyPart;
  int remaining = 1;
  enum class Kind { Corrupt, Cut, Slow, NoLength, Status } kind = Kind::Corrupt;
  qint64 cutAfter = 0;
  int chunkBytes = 1024;
  int intervalMs = 50;
  int status = 500;
};

class BlenderSceneService {
 public:
  using Sign = std::function<std::string(const std::string& key, qint64 validSeconds)>;

  BlenderSceneService(CloudCore& core, Sign sign) : core_(core), sign_(std::move(sign)) {}

  std::optional<HttpResponse> control(const QString& action, const Json& body);

  // Takes the fault for a download of this path, if one waits.
  std::optional<DownloadFault> takeFault(const QString& path);
  // Answers a download with the fault applied to the real answer `full`.
  static void serveFaulted(HttpExchange* exchange, const DownloadFault& fault, const HttpResponse& full);

  // A new version from the tar of its first state and those of the later states (each later
  // state a delta from the one before); the record as held.
  Json addVersion(qint64 composableId, const std::vector<QByteArray>& tars, bool withHdr, bool withMesh,
                  std::optional<qint64> id = std::nullopt);
  void seed();
  // A ready blend scene status whose source rebuilds the first tar and whose deltas the later
  // ones, its files stored under the version's id; builtStatus makes it from a small scene of its own.
  Json readyStatus(qint64 versionId, const std::vector<QByteArray>& tars);
  Json builtStatus(qint64 versionId);

 private:
  std::string storeFile(const std::string& key, const QByteArray& bytes, const QString& fileName);

  CloudCore& core_;
  Sign sign_;
  std::deque<DownloadFault> faults_;
};

// An HDIFF13 delta turning `from` into `to`, empty `from` for the first state.
QByteArray blenderSceneDelta(const QByteArray& from, const QByteArray& to);
// A plain POSIX tar of regular files, in the given order.
QByteArray blenderSceneTar(const std::vector<std::pair<std::string, QByteArray>>& files);

}  // namespace vorlane::fake_cloud
