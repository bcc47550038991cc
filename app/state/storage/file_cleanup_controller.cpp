#include "app/state/storage/file_cleanup_controller.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

#include <filesystem>
#include <regex>
#include <stdexcept>

#include "app/state/directories/directory_providers.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace fs = std::filesystem;

namespace {

Logger& log() { return Logger::get("file_cleanup"); }

bool isHexDigest(const std::string& s) {
  if (s.size() != 32) return false;
  for (char ch : s) {
    if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
  }
  return true;
}

// The name without its last extension and with every "[Vorlane]" removed.
std::string expectedChecksum(const std::string& name) {
  std::string stem = name;
  if (auto dot = stem.rfind('.'); dot != std::string::npos) stem.erase(dot);
  const std::string marker = "[Vorlane]";
  for (std::size_t at; (at = stem.find(marker)) != std::string::npos;) stem.erase(at, marker.size());
  return stem;
}

std::string md5Hex(const fs::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.filename().string());
  QCryptographicHash hash(QCryptographicHash::Md5);
  if (!hash.addData(&file)) throw std::runtime_error("cannot read " + path.filename().string());
  return hash.result().toHex().toStdString();
}

}  // namespace

IntegrityCheckReport checkDependencyFolder(const QString& depsFolder, const QDateTime& startedAt) {
  IntegrityCheckReport report;
  const fs::path root = fs::path(depsFolder.toStdString());
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(root, ec))) return report;
  std::vector<fs::directory_entry> entries;
  for (const auto& entry : fs::directory_iterator(root)) entries.push_back(entry);
  const auto startedAtFs = fs::file_time_type::clock::now() -
                           std::chrono::milliseconds(startedAt.msecsTo(QDateTime::currentDateTimeUtc()));
  for (const auto& entry : entries) {
    const fs::file_status status = entry.symlink_status();
    if (fs::is_directory(status)) continue;
    const std::string name = entry.path().filename().string();
    if (!fs::is_regular_file(status) || fs::last_write_time(entry.path()) >= startedAtFs) {
      report.skipped.push_back(name);
      continue;
    }
    // A name that promises no checksum fails the comparison like damaged content does.
    const std::string expected = expectedChecksum(name);
    const bool addressed = isHexDigest(expected);
    if (addressed && md5Hex(entry.path()) == expected) continue;
    report.deleted.push_back(name);
    fs::remove(entry.path());
    // Only a digest names an unpack folder: "..", "" or a path must never reach a folder.
    if (!addressed) continue;
    const fs::path unpacked = root / expected;
    if (fs::is_directory(fs::symlink_status(unpacked, ec))) fs::remove_all(unpacked);
  }
  return report;
}

QCoro::Task<> depsIntegrityCheck(state::Container& container) {
  const QString deps = container.read(depsPathProvider);
  const QDateTime startedAt = QDateTime::currentDateTimeUtc();
  // A named future: g++ 12 may destroy a lambda temporary inside a co_await expression twice.
  QFuture<IntegrityCheckReport> work = QtConcurrent::run([deps, startedAt] { return checkDependencyFolder(deps, startedAt); });
  const IntegrityCheckReport report = co_await work;
  for (const auto& name : report.deleted) log().warning(name + " corrupted, deleting...");
  for (const auto& name : report.skipped) log().fine(name + " left alone by the integrity check");
}

bool FileCleanupController::build() {
  launch(depsIntegrityCheck(ref().container()), "deps integrity check");
  return false;
}

}  // namespace vorlane
