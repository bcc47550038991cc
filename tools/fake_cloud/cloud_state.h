#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/fake_cloud/signer.h"

namespace vorlane::fake_cloud {

using Json = nlohmann::ordered_json;

// A user of the sign-in service.
struct AuthUser {
  std::string localId;
  bool anonymous = true;
  qint64 createdAtMs = 0;
  qint64 lastLoginAtMs = 0;
};

struct LoginTokenEntry {
  std::string uid;
  std::string token;
  bool verified = false;
  bool redeemed = false;
  std::string account;  // the sign-in uid of who approved it
  std::string createdAt;
  std::string updatedAt;
};

struct UploadSlotEntry {
  std::string uid;
  std::string fileClass;
  std::string checksum;
  std::string key;
  std::string expiresAt;
  qint64 expiresAtMs = 0;
  Json fields = Json::object();  // the form fields handed out, in order
  std::optional<qint64> consumedSize;
};

struct StoredFile {
  QByteArray bytes;
  QString fileName;
};

// Everything the fake cloud knows, in memory: the seeded account and what clients created since.
struct CloudState {
  // Seed.
  std::string accountFirebaseUid;
  Json creator;                               // the account's full record as me-detail answers it
  std::map<std::string, Json> otherCreators;  // further accounts' records, by sign-in user id
  std::vector<Json> workspaces;               // full workspace records
  Json creditsBundleOffers;                   // list
  qint64 remoteConfigVersion = 0;
  std::string remoteConfigCreatedAt;
  Json remoteConfigEntries = Json::object();
  Json appcast;  // {"build_version", "build_number"}
  Json addonIndex;
  // The seeded account's scenes and assets (composable_service.h).
  std::vector<Json> composables;
  std::vector<Json> composableVersions;
  Json composableFeed = Json::array();
  // Scenes seeded in numbers for tests (scene_feed_service.h): {account, workspace_id, item}.
  std::vector<Json> seededScenes;
  quint64 seededScenesGeneration = 0;  // counts the changes of seededScenes
  // The seeded renders with their signed files (render_seed.h); empty unless asked for.
  std::vector<Json> renders;
  // The seeded takes (take_seed.h): file addresses as "storage:<file>", signed when served.
  std::vector<Json> takes;
  // The seeded account's cloud jobs and render exports (jobs_service.h).
  Json processingJobs = Json::array();  // GraphQL records of the jobs in flight
  Json finishedJobs = Json::array();
  Json renderExports = Json::object();  // render uid -> [{artifact_type, key, checksum}]

  // Live data.
  std::map<std::string, AuthUser> users;               // by local id
  std::map<std::string, std::string> refreshTokens;    // token -> local id
  std::map<std::string, LoginTokenEntry> loginTokens;  // by uid
  std::string newestLoginTokenUid;
  std::map<std::string, UploadSlotEntry> uploadSlots;  // by uid
  std::map<std::string, StoredFile> files;             // by storage key

  // Loads the seed files of `dir`; on failure says which file and why.
  bool loadSeed(const QString& dir, QString* error);

  const Json* workspace(qint64 id) const;
  const LoginTokenEntry* loginTokenByUidOrToken(const std::string& key) const;
};

// Server-side services share the state, the signer and the clock.
struct CloudCore {
  CloudState state;
  Signer signer{QByteArray()};
  // The storage host's download addresses; a restart of the server signs them anew, so the
  // addresses handed out before it are refused.
  Signer addressSigner{QByteArray()};
  QString apiKey;
  QString projectId = QStringLiteral("vorlane-fake");
  QString baseUrl;  // http://127.0.0.1:port, no trailing slash
  qint64 clockOffsetMs = 0;

  qint64 nowMs() const { return QDateTime::currentMSecsSinceEpoch() + clockOffsetMs; }
  qint64 nowSeconds() const { return nowMs() / 1000; }
  // ISO-8601 in UTC with milliseconds and "Z", as the service writes its times.
  std::string isoTime(qint64 ms) const;
  std::string isoNow() const { return isoTime(nowMs()); }
};

// A workspace in the short form an account lists its workspaces in: derived from the full record,
// so that the two cannot disagree.
Json workspaceBase(const Json& workspace);

// The record of `records` whose "id" is the integer `id`, or none.
const Json* recordById(const std::vector<Json>& records, qint64 id);
Json* recordById(std::vector<Json>& records, qint64 id);
// The same for an id as a request or another record gives it: none unless it is an integer.
const Json* recordById(const std::vector<Json>& records, const Json& id);
Json* recordById(std::vector<Json>& records, const Json& id);
// The record of `records` whose "uid" is `uid`, or none.
const Json* recordByUid(const std::vector<Json>& records, const std::string& uid);
Json* recordByUid(std::vector<Json>& records, const std::string& uid);
// Merges `diff` into `target`: objects member by member, anything else replaces.
void mergeInto(Json& target, const Json& diff);
// One more than the largest integer id of `records` (1 for none).
qint64 nextRecordId(const std::vector<Json>& records);
// The content version a new version of the composable gets: one past the highest of its versions
// (1 for its first).
qint64 nextContentVersion(const std::vector<Json>& versions, qint64 composableId);

QByteArray randomBytes(int count);
std::string randomToken(int bytes);
std::string randomUuid();

}  // namespace vorlane::fake_cloud
