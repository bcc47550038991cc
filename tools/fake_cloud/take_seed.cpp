/*
 * Loads the seeded takes with the bytes of their files, summarises them for the feed, and signs
 * their addresses. TakeSeed::load parses takes.json and passes each record to loadStorageFiles,
 * which checks the named files and stores their bytes by key. The records keep their "storage:"
 * addresses, and signing later replaces them with the result of a SignFile call for the same key.
 * Loading, listing and signing share one walk, eachFile, so they agree on what counts as a file
 * address.
 */
#include "tools/fake_cloud/take_seed.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

#include "tools/fake_cloud/fake_cloud.h"

namespace vorlane::fake_cloud {

namespace take_seeding {
namespace {

constexpr char kUrlSuffix[] = "download_url";

// Returns false so that a caller can report and return in one statement; a null `error` drops the
// text.
bool fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

// Accepts the bare suffix as well as a prefixed key. The length test must come first, or the
// subtraction would wrap for shorter keys.
bool isUrlKey(const std::string& key) {
  const std::string suffix = kUrlSuffix;
  return key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "video_ar_depth_download_url" -> "video_ar_depth_<what>", "download_url" -> "<what>".
std::string siblingKey(const std::string& urlKey, const std::string& what) {
  // Cuts the suffix length without a check, so `urlKey` must be one that isUrlKey accepted.
  return urlKey.substr(0, urlKey.size() - std::string(kUrlSuffix).size()) + what;
}

// Calls `visit(object, urlKey, file)` for every "storage:" address inside `value`, depth first in
// key order.
template <class Visit>
void eachFile(Json& value, const Visit& visit) {
  if (value.is_array()) {
    for (Json& element : value) eachFile(element, visit);
    return;
  }
  if (!value.is_object()) return;
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string& key = it.key();
    Json& item = it.value();
    if (item.is_string() && isUrlKey(key)) {
      const std::string text = item.get<std::string>();
      const std::string scheme = TakeSeed::kStorageScheme;
      // The visitor gets the file name as its own string, so it may overwrite the address in
      // `value` while still using the name. It should not add or remove keys, as the loop is still
      // iterating over that object.
      if (text.rfind(scheme, 0) == 0) visit(value, key, text.substr(scheme.size()));
    } else {
      // Anything that is not a string under an address key goes down a level; plain values such as
      // a null address end at the object test above.
      eachFile(item, visit);
    }
  }
}

// A seed file name stays inside take_files: relative, no "..", no backslashes.
bool isPlainPath(const std::string& file) {
  // Splitting at "/" also catches empty parts: "a//b" and "a/" are refused like "a/../b", while
  // "a/b.png" passes.
  if (file.empty() || file.front() == '/' || file.find('\\') != std::string::npos) return false;
  for (const QString& part : QString::fromStdString(file).split(QLatin1Char('/'))) {
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
  }
  return true;
}

}  // namespace
}  // namespace take_seeding

bool loadStorageFiles(Json& records, const QString& what, const QString& filesDir, const std::string& keyPrefix,
                      bool checksumRequired, std::map<std::string, QByteArray>& files, QString* error) {
  QString failure;
  take_seeding::eachFile(records, [&](Json& object, const std::string& urlKey, const std::string& name) {
    // The walk cannot be stopped early, so later visits return at once and the first failure is
    // the one reported.
    if (!failure.isEmpty()) return;
    if (!take_seeding::isPlainPath(name)) {
      failure = QStringLiteral("%1 file %2 is not a plain relative path").arg(what, QString::fromStdString(name));
      return;
    }
    QFile f(QDir(filesDir).filePath(QString::fromStdString(name)));
    if (!f.open(QIODevice::ReadOnly)) {
      failure = QStringLiteral("cannot read %1 file %2: %3").arg(what, f.fileName(), f.errorString());
      return;
    }
    const QByteArray bytes = f.readAll();
    const std::string md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64().toStdString();
    const std::string checksumKey = take_seeding::siblingKey(urlKey, "checksum");
    const bool hasChecksum = object.contains(checksumKey);
    // A checksum that is present must match even when it is not required. A missing one is refused
    // only under `checksumRequired`.
    if ((checksumRequired || hasChecksum) && (!hasChecksum || object[checksumKey] != Json(md5))) {
      failure = QStringLiteral("the %1 of %2 %3 is not the checksum %4 of %5")
                    .arg(QString::fromStdString(checksumKey), what,
                         QString::fromStdString(records.value("id", Json()).dump()), QString::fromStdString(md5),
                         QString::fromStdString(name));
      return;
    }
    // Records that name the same file share one entry. Files stored before a later failure stay in
    // the map, so a caller should use `files` only after a true result.
    files[keyPrefix + name] = bytes;
  });
  if (!failure.isEmpty()) return take_seeding::fail(error, failure);
  return true;
}

std::optional<TakeSeed> TakeSeed::load(const QString& dataDir, QString* error) {
  QFile file(QDir(dataDir).filePath(QStringLiteral("takes.json")));
  if (!file.open(QIODevice::ReadOnly)) {
    take_seeding::fail(error, QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
    return std::nullopt;
  }
  // With exceptions off, malformed text gives a discarded value, which is not an array and so ends
  // in the same error as a wrong top-level type.
  const Json list = Json::parse(file.readAll().toStdString(), nullptr, false);
  if (!list.is_array()) {
    take_seeding::fail(error, QStringLiteral("%1 is not a JSON list").arg(file.fileName()));
    return std::nullopt;
  }
  // A copied data folder without the files still serves the source tree's.
  QString filesDir = QDir(dataDir).filePath(QStringLiteral("take_files"));
  if (!QFileInfo(filesDir).isDir()) filesDir = QDir(FakeCloud::defaultDataDir()).filePath(QStringLiteral("take_files"));

  TakeSeed seed;
  // Each take is a copy, because loadStorageFiles needs a mutable record and the result is then
  // moved into the seed.
  for (Json take : list) {
    if (!take.is_object() || !take.contains("id") || !take["id"].is_number_integer()) {
      take_seeding::fail(error, QStringLiteral("%1 holds a take without an integer id").arg(file.fileName()));
      return std::nullopt;
    }
    // One bad file fails the whole load; no partly filled seed is returned.
    if (!loadStorageFiles(take, QStringLiteral("take"), filesDir, kKeyPrefix, true, seed.files_, error))
      return std::nullopt;
    seed.takes_.push_back(std::move(take));
  }
  return seed;
}

TakeSeed TakeSeed::fromDefaultData() {
  QString error;
  std::optional<TakeSeed> seed = load(FakeCloud::defaultDataDir(), &error);
  // There is no error to hand back here, so the reason travels in the exception.
  if (!seed) throw std::runtime_error("take seed: " + error.toStdString());
  return std::move(*seed);
}

const Json* TakeSeed::take(qint64 id) const { return recordById(takes_, id); }

const Json* TakeSeed::takeByUid(const std::string& uid) const { return recordByUid(takes_, uid); }

std::vector<TakeSeedFile> TakeSeed::filesOf(qint64 id) const {
  std::vector<TakeSeedFile> out;
  const Json* found = take(id);
  if (!found) return out;
  // The walk takes a mutable value, so it runs on a copy and the seed's record stays as loaded.
  Json copy = *found;
  take_seeding::eachFile(copy, [&](Json& object, const std::string& urlKey, const std::string& name) {
    const std::string key = kKeyPrefix + name;
    const auto bytes = files_.find(key);
    // The checksum lookup relies on load having required a matching checksum beside every address.
    out.push_back(TakeSeedFile{key, object[take_seeding::siblingKey(urlKey, "checksum")].get<std::string>(), urlKey,
                               bytes == files_.end() ? QByteArray() : bytes->second});
  });
  return out;
}

// Builds the peek by renaming status_type to __typename and deriving the ratio and duration. The
// keys read without a default, such as take_type, frame_settings and status, must be present in
// the take.
Json takeFeedPeek(const Json& take) {
  const Json& type = take["take_type"];
  const Json& frame = take["frame_settings"];
  Json status = take["status"];
  Json gqlStatus = {{"__typename", status.value("status_type", std::string("UnknownTakeStatus"))},
                    {"message", status.value("message", Json())}};
  // The error and its stack trace appear only on a status that carries an error; a missing trace
  // becomes null.
  if (status.contains("error")) {
    gqlStatus["error"] = status["error"];
    gqlStatus["stack_trace"] = status.value("stack_trace", Json());
  }
  // A height of 0 gives 0.0 instead of a division by zero; 4 by 3 gives about 1.33.
  const double ratio = frame["aspect_ratio"]["y"].get<double>() == 0
                           ? 0.0
                           : frame["aspect_ratio"]["x"].get<double>() / frame["aspect_ratio"]["y"].get<double>();
  Json duration = nullptr;
  if (type.contains("frame_count") && frame["frame_rate"].get<qint64>() > 0) {
    // Whole-number division drops the part second: 100 frames at 30 a second give 3. Without a
    // frame count or a positive rate the duration stays null.
    duration = type["frame_count"].get<qint64>() / frame["frame_rate"].get<qint64>();
  }
  return Json{{"__typename", "TakePeek"},
              {"id", take["id"]},
              {"uid", take["uid"]},
              {"content_version", take["content_version"]},
              {"sequence_number", take["sequence_number"]},
              {"created_at", take["created_at"]},
              {"updated_at", take["updated_at"]},
              {"nested_updated_at", take["updated_at"]},
              {"status", gqlStatus},
              {"thumbnail_download_url", nullptr},
              {"aspect_ratio_as_fraction", ratio},
              {"take_type_key", type.value("take_type_key", Json("UnknownTakeType"))},
              {"take_duration_seconds", duration}};
}

Json seededTakeFeedItems(const CloudState& state, const std::string& composableUid) {
  Json items = Json::array();
  const Json* composable = recordByUid(state.composables, composableUid);
  // An unknown uid is answered like a composable without takes, with an empty list.
  if (!composable) return items;
  const Json composableId = composable->value("id", Json());
  std::vector<const Json*> takes;
  for (const Json& t : state.takes) {
    if (t["composable_id"] == composableId) takes.push_back(&t);
  }
  // Sorting pointers leaves the order of state.takes alone and avoids copying whole records.
  std::sort(takes.begin(), takes.end(), [](const Json* a, const Json* b) { return (*a)["id"] < (*b)["id"]; });
  for (const Json* t : takes) items.push_back(takeFeedPeek(*t));
  return items;
}

void signStorageFiles(Json& records, const std::string& keyPrefix, const SignFile& sign, qint64 validSeconds,
                      const std::string& expireIso) {
  take_seeding::eachFile(records, [&](Json& object, const std::string& urlKey, const std::string& name) {
    // `keyPrefix` must be the one the files were loaded with, or the signed key names no stored
    // file.
    object[urlKey] = sign(keyPrefix + name, validSeconds);
    const std::string expireKey = take_seeding::siblingKey(urlKey, "download_expire");
    // The expiry is rewritten only where the record already has that field. `expireIso` comes from
    // the caller, who must keep it in step with `validSeconds`.
    if (object.contains(expireKey)) object[expireKey] = expireIso;
  });
}

// Works on its own copy, so the caller's record keeps its "storage:" addresses and can be signed
// again later.
Json signTakeFiles(Json take, const SignFile& sign, qint64 validSeconds, const std::string& expireIso) {
  signStorageFiles(take, TakeSeed::kKeyPrefix, sign, validSeconds, expireIso);
  return take;
}

}  // namespace vorlane::fake_cloud
