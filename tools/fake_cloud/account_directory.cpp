/*
 * Adds further accounts from an optional JSON list to the state and finds an account's record by
 * its sign-in uid. Loading gathers the listed workspaces first and then works out memberships over
 * the combined list, so the seed's workspaces have to be in the state before it runs. The lookup
 * tries the seeded account and then the loaded ones.
 */
#include "tools/fake_cloud/account_directory.h"

#include <QDir>
#include <QFile>

namespace vorlane::fake_cloud {

namespace {

bool isMemberOf(const Json& workspace, const Json& creatorId) {
  if (workspace.value("owner_id", Json()) == creatorId) return true;
  for (const Json& m : workspace.value("members", Json::array())) {
    if (m.value("id", Json()) == creatorId) return true;
  }
  return false;
}

}  // namespace

bool loadOtherAccounts(CloudState& state, const QString& dir, QString* error) {
  QFile file(QDir(dir).filePath(QStringLiteral("accounts.json")));
  if (!file.exists()) return true;
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
    return false;
  }
  // With exceptions off, broken JSON gives a discarded value, which is no array and so ends in the
  // error below.
  const Json accounts = Json::parse(file.readAll().toStdString(), nullptr, false);
  if (!accounts.is_array()) {
    if (error) *error = QStringLiteral("%1 is not a JSON list").arg(file.fileName());
    return false;
  }
  try {
    // All workspaces go in before any membership is worked out, so an account is also found in a
    // workspace listed under a later account.
    for (const Json& a : accounts) {
      for (const Json& w : a.value("workspaces", Json::array())) state.workspaces.push_back(w);
    }
    for (const Json& a : accounts) {
      // A copy, since the memberships are written into it before it is stored under its uid.
      Json creator = a.at("creator");
      Json bases = Json::array();
      for (const Json& w : state.workspaces) {
        if (isMemberOf(w, creator.at("id"))) bases.push_back(workspaceBase(w));
      }
      creator["member_workspaces"] = bases;
      state.otherCreators[a.at("firebase_uid").get<std::string>()] = creator;
    }
  } catch (const std::exception& e) {
    if (error) *error = QStringLiteral("%1 is malformed: %2").arg(file.fileName(), QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

const Json* creatorOf(const CloudState& state, const std::string& localId) {
  if (localId == state.accountFirebaseUid) return &state.creator;
  auto it = state.otherCreators.find(localId);
  return it == state.otherCreators.end() ? nullptr : &it->second;
}

}  // namespace vorlane::fake_cloud
