/*
 * Parks the delta and the archive of a save on disk until a later state of its version shows
 * whether they belong to it. keep writes a small JSON record and moves both files in, settle
 * compares the record with the version and takes, drops or leaves them, and forget drops them. No
 * state is held in memory: the record joins the calls, even across runs. File names come from the
 * version id, so a version has at most one pending save.
 */
#include "app/storage/pending_saves.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <exception>
#include <optional>

#include "app/data_models/composables/dep_helpers.h"
#include "app/storage/file_into_place.h"
#include "app/utils/logging.h"
#include "app/utils/outside_json.h"
#include "app/utils/path_helpers.h"
#include "app/utils/private_files.h"

namespace vorlane {

namespace pending_saves {
namespace {

Logger& log() { return Logger::get("pending_saves"); }

constexpr char kFolderName[] = ".pending_saves";

QString fileOf(const QString& folder, std::int64_t versionId, const char* extension) {
  return QDir(folder).filePath(QString::number(versionId) + QLatin1String(extension));
}

// A missing file, broken JSON, an absent key and a value of the wrong type all answer nullopt,
// which settle treats as nothing pending.
std::optional<PendingSave> readRecord(const QString& folder, std::int64_t versionId) {
  QFile file(fileOf(folder, versionId, ".json"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const Json record = json::parseOrDiscarded(file.readAll().toStdString());
  if (!record.is_object()) return std::nullopt;
  PendingSave save;
  try {
    save.versionId = record.at("version_id").get<std::int64_t>();
    save.baseContentVersion = record.at("base_content_version").get<std::int64_t>();
    save.deltaChecksum = record.at("delta_checksum").get<std::string>();
    save.finalChecksum = record.at("final_checksum").get<std::string>();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // The id inside must agree with the id in the file name, so a record under another version's
  // name is not used.
  if (save.versionId != versionId) return std::nullopt;
  return save;
}

// The record goes first: if the program stops midway, the files left have no record and settle
// ignores them. Files that are not there are passed over.
void removeAll(const QString& folder, std::int64_t versionId) {
  for (const char* extension : {".json", ".tar_delta", ".tar"}) QFile::remove(fileOf(folder, versionId, extension));
}

}  // namespace
}  // namespace pending_saves

QString PendingSaves::folderOf(const QString& depsFolder) {
  return QDir(depsFolder).filePath(QLatin1String(pending_saves::kFolderName));
}

PendingSaves::Kept PendingSaves::keep(const QString& depsFolder, const PendingSave& save, const QString& delta,
                                      const QString& archive) {
  const QString folder = folderOf(depsFolder);
  std::string error;
  if (!makePrivateFolder(folder, &error)) throw FileSystemError(error);
  // Clears the older save before the new record is written; otherwise a stop between the steps
  // below could leave the old delta under the new record.
  pending_saves::removeAll(folder, save.versionId);
  const Json record{{"version_id", save.versionId},
                    {"base_content_version", save.baseContentVersion},
                    {"delta_checksum", save.deltaChecksum},
                    {"final_checksum", save.finalChecksum}};
  Kept kept{pending_saves::fileOf(folder, save.versionId, ".tar_delta"),
            pending_saves::fileOf(folder, save.versionId, ".tar")};
  try {
    // The record first, so that files found pending always have one.
    writeIntoPlace(pending_saves::fileOf(folder, save.versionId, ".json"), QByteArray::fromStdString(record.dump()));
    moveIntoPlace(delta, kept.delta);
    moveIntoPlace(archive, kept.archive);
  } catch (...) {
    // The rmdir that follows removes only an empty folder, so pending saves of other versions keep
    // theirs.
    pending_saves::removeAll(folder, save.versionId);
    // A disk that takes no file leaves no folder behind either.
    QDir().rmdir(folder);
    throw;
  }
  return kept;
}

// For a save made on content 7: at 7 it is left alone, at 8 with its delta among the dependencies
// it is taken, at 8 without that delta or at 9 it is dropped.
bool PendingSaves::settle(const QString& depsFolder, const ComposableVersion& version) {
  const QString folder = folderOf(depsFolder);
  const std::optional<PendingSave> save = pending_saves::readRecord(folder, version.id);
  if (!save) return false;
  if (version.contentVersion == save->baseContentVersion) return false;
  const std::vector<FileDownloadRequest> deps = DepHelpers::getComposableDeps(version);
  const auto delta = std::find_if(deps.begin(), deps.end(), [&](const FileDownloadRequest& r) {
    return r.checksum == save->deltaChecksum && r.fileType == FileDownloadType::tarDelta();
  });
  if (version.contentVersion != save->baseContentVersion + 1 || delta == deps.end()) {
    pending_saves::log().info("dropping the pending save of cv-" + std::to_string(version.id) +
                              ": the version is at content " + std::to_string(version.contentVersion));
    pending_saves::removeAll(folder, version.id);
    return false;
  }
  try {
    moveIntoPlace(pending_saves::fileOf(folder, version.id, ".tar_delta"), DepHelpers::depPath(*delta, depsFolder));
    const QString archive = pending_saves::fileOf(folder, version.id, ".tar");
    // Built only so that depPath can name the archive's place; nothing is downloaded through it.
    const FileDownloadRequest final{save->finalChecksum, FileDownloadType::tar(), {}, {}};
    if (QFile::exists(archive)) moveIntoPlace(archive, DepHelpers::depPath(final, depsFolder));
  } catch (const std::exception& e) {
    // Nothing is removed on this way out, so the record and the files not yet moved are still
    // there for a later call.
    pending_saves::log().warning(std::string("taking the pending save of cv-") + std::to_string(version.id) +
                                 " failed: " + e.what());
    return false;
  }
  pending_saves::log().info("took the pending save of cv-" + std::to_string(version.id) + " at content " +
                            std::to_string(version.contentVersion));
  pending_saves::removeAll(folder, version.id);
  return true;
}

void PendingSaves::forget(const QString& depsFolder, std::int64_t versionId) {
  pending_saves::removeAll(folderOf(depsFolder), versionId);
}

}  // namespace vorlane
