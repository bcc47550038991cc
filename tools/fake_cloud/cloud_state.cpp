/*
 * Loads the seed data into the cloud state and provides the lookups, merges and id helpers that
 * work on its JSON records. loadSeed() reads the files, derives the creator's workspace list, then
 * adds the other accounts and the seeded sign-in user. The record helpers scan vectors linearly
 * and return pointers into them, so a pointer must not be kept across an insertion or removal.
 */
#include "tools/fake_cloud/cloud_state.h"

#include "tools/fake_cloud/account_directory.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>

namespace vorlane::fake_cloud {

namespace {

std::optional<Json> readJsonFile(const QString& dir, const QString& name, QString* error) {
  QFile file(QDir(dir).filePath(name));
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
    return std::nullopt;
  }
  // With exceptions turned off, a parse failure yields a discarded value, which the next test
  // turns into an error message.
  Json value = Json::parse(file.readAll().toStdString(), nullptr, false);
  if (value.is_discarded()) {
    if (error) *error = QStringLiteral("%1 is not valid JSON").arg(file.fileName());
    return std::nullopt;
  }
  return value;
}

}  // namespace

// The record must hold all eight keys, because [] on a const Json does not report a missing one as
// at() does.
Json workspaceBase(const Json& w) {
  return Json{{"id", w["id"]},
              {"uid", w["uid"]},
              {"name", w["name"]},
              {"status", w["status"]},
              {"owner_id", w["owner_id"]},
              {"created_at", w["created_at"]},
              {"updated_at", w["updated_at"]},
              {"nested_updated_at", w["nested_updated_at"]}};
}

// The six files are read before the state is touched, so an unreadable file changes nothing; if
// several fail, error keeps the last message. Failures after that point can leave some fields
// already assigned, so a state that returned false is not ready for use.
bool CloudState::loadSeed(const QString& dir, QString* error) {
  auto account = readJsonFile(dir, QStringLiteral("account.json"), error);
  auto spaces = readJsonFile(dir, QStringLiteral("workspaces.json"), error);
  auto offers = readJsonFile(dir, QStringLiteral("credits_bundle_offers.json"), error);
  auto config = readJsonFile(dir, QStringLiteral("remote_config.json"), error);
  auto feed = readJsonFile(dir, QStringLiteral("appcast.json"), error);
  auto index = readJsonFile(dir, QStringLiteral("addon_index.json"), error);
  if (!account || !spaces || !offers || !config || !feed || !index) return false;
  try {
    accountFirebaseUid = account->at("firebase_uid").get<std::string>();
    creator = account->at("creator");
    workspaces = spaces->get<std::vector<Json>>();
    Json bases = Json::array();
    for (const Json& w : workspaces) bases.push_back(workspaceBase(w));
    // The membership list is rebuilt from the workspace records so that the two agree. at() throws
    // if the creator has no such field, and the catch below reports it.
    creator.at("member_workspaces") = bases;
    creditsBundleOffers = *offers;
    remoteConfigVersion = config->at("version").get<qint64>();
    remoteConfigCreatedAt = config->at("created_at").get<std::string>();
    remoteConfigEntries = config->at("entries");
    appcast = *feed;
    addonIndex = *index;
  } catch (const std::exception& e) {
    if (error) *error = QStringLiteral("seed data in %1 is malformed: %2").arg(dir, QString::fromUtf8(e.what()));
    return false;
  }
  if (!creditsBundleOffers.is_array() || !remoteConfigEntries.is_object()) {
    if (error) *error = QStringLiteral("seed data in %1 is malformed").arg(dir);
    return false;
  }
  if (!loadOtherAccounts(*this, dir, error)) return false;
  // The seeded account can always sign in with a custom token.
  AuthUser user;
  user.localId = accountFirebaseUid;
  user.anonymous = false;
  users[user.localId] = user;
  return true;
}

const Json* CloudState::workspace(qint64 id) const { return recordById(workspaces, id); }

// A uid match wins over a token match; the scan over the entries runs just when the direct lookup
// finds nothing.
const LoginTokenEntry* CloudState::loginTokenByUidOrToken(const std::string& key) const {
  if (const auto it = loginTokens.find(key); it != loginTokens.end()) return &it->second;
  for (const auto& [uid, entry] : loginTokens) {
    if (entry.token == key) return &entry;
  }
  return nullptr;
}

// The time is given in UTC with milliseconds, so 0 becomes 1970-01-01T00:00:00.000Z.
std::string CloudCore::isoTime(qint64 ms) const {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// Records whose id is missing or not an integer are skipped, and the first match wins.
const Json* recordById(const std::vector<Json>& records, qint64 id) {
  for (const Json& r : records) {
    const auto found = r.find("id");
    if (found != r.end() && found->is_number_integer() && found->get<qint64>() == id) return &r;
  }
  return nullptr;
}

Json* recordById(std::vector<Json>& records, qint64 id) {
  // The cast to const selects the other overload; without it this function would call itself
  // without end. Casting the result back is valid because the caller's vector is not const.
  return const_cast<Json*>(recordById(static_cast<const std::vector<Json>&>(records), id));
}

// Lets a JSON field be passed as it is: a null or non-integer id finds nothing instead of
// throwing.
const Json* recordById(const std::vector<Json>& records, const Json& id) {
  return id.is_number_integer() ? recordById(records, id.get<qint64>()) : nullptr;
}

Json* recordById(std::vector<Json>& records, const Json& id) {
  return id.is_number_integer() ? recordById(records, id.get<qint64>()) : nullptr;
}

const Json* recordByUid(const std::vector<Json>& records, const std::string& uid) {
  for (const Json& r : records) {
    const auto found = r.find("uid");
    if (found != r.end() && found->is_string() && found->get_ref<const std::string&>() == uid) return &r;
  }
  return nullptr;
}

Json* recordByUid(std::vector<Json>& records, const std::string& uid) {
  return const_cast<Json*>(recordByUid(static_cast<const std::vector<Json>&>(records), uid));
}

// Objects merge key by key, and other values replace the old one whole, arrays included. Merging
// {"a": {"y": 3}} into {"a": {"x": 1, "y": 2}} gives {"a": {"x": 1, "y": 3}}. A null is stored as
// null and does not remove the key.
void mergeInto(Json& target, const Json& diff) {
  for (const auto& [key, value] : diff.items()) {
    if (value.is_object() && target.contains(key) && target[key].is_object()) {
      mergeInto(target[key], value);
    } else {
      target[key] = value;
    }
  }
}

// Ids 3 and 7 give 8, and an empty list gives 1.
qint64 nextRecordId(const std::vector<Json>& records) {
  qint64 largest = 0;
  for (const Json& r : records) {
    const auto found = r.find("id");
    if (found != r.end() && found->is_number_integer()) largest = std::max(largest, found->get<qint64>());
  }
  return largest + 1;
}

// Counts within one composable, so versions of others do not raise the number; a composable
// without versions starts at 1.
qint64 nextContentVersion(const std::vector<Json>& versions, qint64 composableId) {
  qint64 largest = 0;
  for (const Json& v : versions) {
    if (v.value("composable_id", Json()) != Json(composableId)) continue;
    const auto found = v.find("content_version");
    // Some seeds write a whole number as 1.0.
    if (found != v.end() && found->is_number()) largest = std::max(largest, static_cast<qint64>(found->get<double>()));
  }
  return largest + 1;
}

// count must be a multiple of four, since the buffer is filled in 32-bit words: 12 bytes take
// three.
QByteArray randomBytes(int count) {
  QByteArray raw(count, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), count / 4);
  return raw;
}

std::string randomToken(int bytes) { return base64Url(randomBytes(bytes)).toStdString(); }

std::string randomUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

}  // namespace vorlane::fake_cloud
