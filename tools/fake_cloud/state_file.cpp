/*
 * Turns the cloud's state into one JSON object and back, and moves that object to and from disk.
 * Saving records the base URL of the run, because restoring needs it to recognise the addresses
 * that run handed out and have them signed again. Restoring works on a copy of the current state
 * and assigns it at the very end, so a failure on the way leaves the core as it was. The file
 * functions know nothing of the content beyond its being a JSON object.
 */
#include "tools/fake_cloud/state_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace vorlane::fake_cloud {

namespace state_file {
namespace {

// Written by saveCloudState() and compared at restore, which refuses a state with another number;
// a change to the saved layout needs a new one.
constexpr int kVersion = 1;
constexpr char kFilesPath[] = "/_storage/files/";
constexpr qint64 kSignSeconds = 24 * 3600;

Json users(const CloudState& state) {
  Json out = Json::array();
  for (const auto& [id, user] : state.users) {
    out.push_back(Json{{"local_id", id},
                       {"anonymous", user.anonymous},
                       {"created_at_ms", user.createdAtMs},
                       {"last_login_at_ms", user.lastLoginAtMs}});
  }
  return out;
}

// Every text of `value` that is an address of the old storage host, signed anew.
void resign(Json& value, const std::string& oldBase, const StateSign& sign) {
  // Containers are walked by reference, so a text nested at any depth is replaced in place.
  if (value.is_array() || value.is_object()) {
    for (Json& item : value) resign(item, oldBase, sign);
    return;
  }
  if (!value.is_string()) return;
  const std::string text = value.get<std::string>();
  const std::string prefix = oldBase + kFilesPath;
  // rfind() from position 0 matches at the start alone, so a text that merely mentions an address
  // further on stays as it is. Without a saved base URL nothing can be recognised.
  if (oldBase.empty() || text.rfind(prefix, 0) != 0) return;
  // Taking the path drops the old query with its expiry and signature: a path of
  // "/_storage/files/a/b.mp4" leaves the key "a/b.mp4".
  const QString key = QUrl(QString::fromStdString(text)).path().mid(int(strlen(kFilesPath)));
  value = sign(key.toStdString(), kSignSeconds);
}

template <class T>
bool readList(const Json& saved, const char* key, T& into) {
  // A missing key is no error and leaves `into` with the value it had. Elements of the wrong shape
  // may throw in get(), which restoreCloudState() catches.
  if (!saved.contains(key)) return true;
  if (!saved[key].is_array()) return false;
  into = saved[key].get<T>();
  return true;
}

}  // namespace
}  // namespace state_file

Json saveCloudState(const CloudCore& core, const std::map<std::string, QByteArray>& seedFiles) {
  const CloudState& s = core.state;
  Json tokens = Json::object();
  for (const auto& [token, uid] : s.refreshTokens) tokens[token] = uid;
  Json files = Json::object();
  for (const auto& [key, file] : s.files) {
    const auto seeded = seedFiles.find(key);
    // A file is left out when its bytes still equal the seed's; one stored over a seed key with
    // other bytes is kept.
    if (seeded != seedFiles.end() && seeded->second == file.bytes) continue;
    files[key] = Json{{"name", file.fileName.toStdString()}, {"base64", file.bytes.toBase64().toStdString()}};
  }
  return Json{{"version", state_file::kVersion},
              {"base_url", core.baseUrl.toStdString()},
              {"users", state_file::users(s)},
              {"refresh_tokens", tokens},
              {"creator", s.creator},
              {"workspaces", s.workspaces},
              {"composables", s.composables},
              {"composable_versions", s.composableVersions},
              {"composable_feed", s.composableFeed},
              {"seeded_scenes", s.seededScenes},
              {"takes", s.takes},
              {"renders", s.renders},
              {"processing_jobs", s.processingJobs},
              {"finished_jobs", s.finishedJobs},
              {"files", files}};
}

bool restoreCloudState(CloudCore& core, const Json& input, const StateSign& sign, QString* error) {
  const auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  // Both checks come before any work on the state, so a foreign file is refused early.
  if (!input.is_object() || input.value("version", 0) != state_file::kVersion)
    return fail(QStringLiteral("not a kept state of this version"));
  Json saved = input;
  // The file contents are taken out before the walk over all texts, which need not go through
  // large base64 strings; they are read from `input` further down.
  saved.erase("files");
  state_file::resign(saved, saved.value("base_url", std::string()), sign);
  // Starting from the current state means that parts absent from `saved` keep their present
  // values.
  CloudState next = core.state;
  try {
    if (!state_file::readList(saved, "workspaces", next.workspaces) ||
        !state_file::readList(saved, "composables", next.composables) ||
        !state_file::readList(saved, "composable_versions", next.composableVersions) ||
        !state_file::readList(saved, "seeded_scenes", next.seededScenes) ||
        !state_file::readList(saved, "takes", next.takes) || !state_file::readList(saved, "renders", next.renders)) {
      return fail(QStringLiteral("a list of the kept state is no list"));
    }
    // These three are held as plain JSON, which would accept any type, so their being lists is
    // tested here.
    for (const char* key : {"composable_feed", "processing_jobs", "finished_jobs"}) {
      if (saved.contains(key) && !saved[key].is_array())
        return fail(QStringLiteral("%1 is no list").arg(QLatin1String(key)));
    }
    if (saved.contains("composable_feed")) next.composableFeed = saved["composable_feed"];
    if (saved.contains("processing_jobs")) next.processingJobs = saved["processing_jobs"];
    if (saved.contains("finished_jobs")) next.finishedJobs = saved["finished_jobs"];
    if (saved.contains("creator") && saved["creator"].is_object()) next.creator = saved["creator"];
    for (const Json& u : saved.value("users", Json::array())) {
      AuthUser user;
      user.localId = u.at("local_id").get<std::string>();
      user.anonymous = u.value("anonymous", true);
      user.createdAtMs = u.value("created_at_ms", qint64(0));
      user.lastLoginAtMs = u.value("last_login_at_ms", qint64(0));
      // Users, tokens and files are added to those already present, replacing equal keys, whereas
      // the lists above are replaced whole.
      next.users[user.localId] = user;
    }
    const Json tokens = saved.value("refresh_tokens", Json::object());
    for (const auto& [token, uid] : tokens.items()) next.refreshTokens[token] = uid.get<std::string>();
    const Json files = input.value("files", Json::object());
    for (const auto& [key, file] : files.items()) {
      next.files[key] = {QByteArray::fromBase64(QByteArray::fromStdString(file.at("base64").get<std::string>())),
                         QString::fromStdString(file.value("name", std::string()))};
    }
  } catch (const std::exception& e) {
    return fail(QStringLiteral("the kept state is malformed: %1").arg(QString::fromUtf8(e.what())));
  }
  // The one write to the core, reached after all parts were read.
  core.state = std::move(next);
  return true;
}

bool writeCloudStateFile(const QString& path, const Json& saved, QString* error) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    if (error) *error = QStringLiteral("cannot make the folder of %1").arg(path);
    return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  file.write(QByteArray::fromStdString(saved.dump()));
  // commit() also fails when the earlier write() did, so the result of write() needs no check of
  // its own; until it succeeds the old file stays in place.
  if (!file.commit()) {
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

bool readCloudStateFile(const QString& path, Json* saved, QString* error) {
  QFile file(path);
  // A first run has no file yet, so this counts as success with a null value, which the caller
  // must tell apart from a state.
  if (!file.exists()) {
    *saved = Json();
    return true;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    return false;
  }
  *saved = Json::parse(file.readAll().toStdString(), nullptr, false);
  // Parsing runs without exceptions, so broken JSON arrives as a discarded value; valid JSON that
  // is no object is refused too.
  if (saved->is_discarded() || !saved->is_object()) {
    if (error) *error = QStringLiteral("%1 is no kept state of the fake cloud").arg(path);
    return false;
  }
  return true;
}

}  // namespace vorlane::fake_cloud
