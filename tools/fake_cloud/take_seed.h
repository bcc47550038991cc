#pragma once

// The seeded takes of data/takes.json, in the service's take JSON, with the real files of
// data/take_files behind every address:
//   7001 "tk_courtyard_1" still take of composable 301 (version 3101), sequence 10, every file and
//        a still human matte;
//   7002 "tk_courtyard_2" video take of 301, sequence 3, every file (depth and human depth are
//        zips of 30 EXR frames) and a video human matte;
//   7003 "tk_courtyard_3" processing placeholder take of 301, sequence 11, no files;
//   7004 "tk_workshop_1" still take of the Blender scene 390 (version 3902), frame data and
//        backplate only (its frame data is the same file as 7001's).
// In the seed an address is "storage:<file>", a file of data/take_files stored under the key
// "takes/<file>"; `signTakeFiles` turns it into a signed address of the storage host.

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/fake_cloud/cloud_state.h"

namespace vorlane::fake_cloud {

struct TakeSeedFile {
  std::string key;       // storage key, "takes/<file>"
  std::string checksum;  // Base64 MD5 of the bytes, as the take record says
  std::string urlField;  // the record's key of the address, "video_ar_depth_download_url"
  QByteArray bytes;
};

class TakeSeed {
 public:
  static constexpr qint64 kStillTakeId = 7001;
  static constexpr qint64 kVideoTakeId = 7002;
  static constexpr qint64 kProcessingTakeId = 7003;
  static constexpr qint64 kWorkshopTakeId = 7004;
  static constexpr const char* kStorageScheme = "storage:";
  static constexpr const char* kKeyPrefix = "takes/";

  // Reads takes.json and the files it names; fails when a file is missing, lies outside
  // take_files, or does not match its checksum.
  static std::optional<TakeSeed> load(const QString& dataDir, QString* error = nullptr);
  // From the fake cloud's own data folder; raises when it cannot be read.
  static TakeSeed fromDefaultData();

  const std::vector<Json>& takes() const { return takes_; }
  const Json* take(qint64 id) const;
  const Json* takeByUid(const std::string& uid) const;
  // The files of one take in the record's order; those of `take(id)` when no record is given.
  std::vector<TakeSeedFile> filesOf(qint64 id) const;
  // Every stored file by key.
  const std::map<std::string, QByteArray>& files() const { return files_; }

 private:
  std::vector<Json> takes_;
  std::map<std::string, QByteArray> files_;
};

// A take's feed summary as the GraphQL take feed selects it (TakePeek, statuses by __typename).
Json takeFeedPeek(const Json& take);
// The peeks of the held takes of the composable with that uid, in id order; empty when it has
// none.
Json seededTakeFeedItems(const CloudState& state, const std::string& composableUid);

using SignFile = std::function<std::string(const std::string& key, qint64 validSeconds)>;

// The file behind every "storage:<file>" address inside `records` (a `what`, "take", in errors),
// read from `filesDir` and added to `files` under `keyPrefix` + file. A sibling checksum
// ("<x>checksum" beside "<x>download_url") must be the file's; `checksumRequired` refuses an address
// without one. On failure says why.
bool loadStorageFiles(Json& records, const QString& what, const QString& filesDir, const std::string& keyPrefix,
                      bool checksumRequired, std::map<std::string, QByteArray>& files, QString* error);
// Every "storage:" address inside `records` signed for `validSeconds`, its expiry to match.
void signStorageFiles(Json& records, const std::string& keyPrefix, const SignFile& sign, qint64 validSeconds,
                      const std::string& expireIso);

// Every "storage:" address of `take` signed for `validSeconds`, and its expiry to match.
Json signTakeFiles(Json take, const SignFile& sign, qint64 validSeconds, const std::string& expireIso);

}  // namespace vorlane::fake_cloud
