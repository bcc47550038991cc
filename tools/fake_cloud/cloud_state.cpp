#include "tools/fake_cloud/cloud_state.h"

#include "tools/fake_cloud/accounts.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QUuid>

namespace vorlane::fake_cloud {

namespace {

std::optional<Json> readJsonFile(const QString& dir, const QString& name, QString* error) {
  QFile file(QDir(dir).filePath(name));
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
    return std::nullopt;
  }
  Json value = Json::parse(file.readAll().toStdString(), nullptr, false);
  if (value.is_discarded()) {
    if (error) *error = QStringLiteral("%1 is not valid JSON").arg(file.fileName());
    return std::nullopt;
  }
  return value;
}

// The account lists its workspaces in short form; derive it so the two files cannot disagree.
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

}  // namespace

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
  // The seeded account can always sign in with a custom token.
  AuthUser user;
  user.localId = accountFirebaseUid;
  user.anonymous = false;
  users[user.localId] = user;
  seedSecondAccount(*this);
  return true;
}

const Json* CloudState::workspace(qint64 id) const {
  for (const Json& w : workspaces) {
    if (w.value("id", qint64(-1)) == id) return &w;
  }
  return nullptr;
}

const LoginTokenEntry* CloudState::loginTokenByUidOrToken(const std::string& key) const {
  if (const auto it = loginTokens.find(key); it != loginTokens.end()) return &it->second;
  for (const auto& [uid, entry] : loginTokens) {
    if (entry.token == key) return &entry;
  }
  return nullptr;
}

std::string CloudCore::isoTime(qint64 ms) const {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

std::string randomToken(int bytes) {
  QByteArray raw(bytes, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
  return base64Url(raw).toStdString();
}

std::string randomUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

}  // namespace vorlane::fake_cloud
