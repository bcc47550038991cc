// Unpacking a downloaded archive (tar or zip) into a fresh folder. The first byte picks the limits,
// the rest is the archive. Whatever the bytes, the extraction either gives its counts or fails with
// ArchiveError or FileSystemError, and either way nothing lies outside the folder, no work file or
// folder is left behind, and inside it are only folders and regular files (no links), as many
// files as it says it wrote, their content within the cap.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <QString>

#include "app/storage/archive/archive_extractor.h"
#include "app/utils/path_helpers.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kArchiveFuzzCap = 1 << 20;

[[noreturn]] void archiveFuzzFault(const std::string& what) {
  std::fprintf(stderr, "archive: %s\n", what.c_str());
  std::abort();
}

// One scratch folder per process: the archive and the folder it unpacks into lie in it.
const fs::path& archiveFuzzScratch() {
  static const fs::path scratch = [] {
    std::string pattern = (fs::temp_directory_path() / "vorlane-archive-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) archiveFuzzFault("no scratch folder");
    return fs::path(pattern);
  }();
  return scratch;
}

// Checks what the extraction left, then removes the folder (never following a link).
void archiveFuzzCheck(const fs::path& scratch, const fs::path& folder, const vorlane::ArchiveExtraction* done) {
  for (const auto& entry : fs::directory_iterator(scratch)) {
    const std::string name = entry.path().filename().string();
    if (name != "archive" && name != "out") archiveFuzzFault("left beside the folder: " + name);
  }
  std::int64_t files = 0;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const fs::file_status status = it->symlink_status();
    if (fs::is_symlink(status)) archiveFuzzFault("a link: " + it->path().string());
    if (fs::is_directory(status)) continue;
    if (!fs::is_regular_file(status)) archiveFuzzFault("neither file nor folder: " + it->path().string());
    ++files;
  }
  if (done && files != done->filesWritten) {
    archiveFuzzFault("wrote " + std::to_string(done->filesWritten) + " files, found " + std::to_string(files));
  }
  if (done && done->bytesWritten > kArchiveFuzzCap)
    archiveFuzzFault("past the cap: " + std::to_string(done->bytesWritten));
  fs::remove_all(folder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fs::path& scratch = archiveFuzzScratch();
  const fs::path archive = scratch / "archive";
  const fs::path folder = scratch / "out";
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
  }
  fs::create_directory(folder);
  vorlane::ArchiveLimits limits;
  limits.createFolders = (data[0] & 1) != 0;
  limits.maxBytes = kArchiveFuzzCap;
  const QString archivePath = QString::fromStdString(archive.string());
  const QString folderPath = QString::fromStdString(folder.string());
  try {
    const vorlane::ArchiveExtraction done = vorlane::ArchiveExtractor::extract(archivePath, folderPath, limits);
    if (done.skippedCount < static_cast<std::int64_t>(done.skipped.size()))
      archiveFuzzFault("more skips listed than counted");
    archiveFuzzCheck(scratch, folder, &done);
  } catch (const vorlane::ArchiveError&) {
    archiveFuzzCheck(scratch, folder, nullptr);
  } catch (const vorlane::FileSystemError&) {
    archiveFuzzCheck(scratch, folder, nullptr);
  } catch (const std::exception& e) {
    archiveFuzzFault(std::string("failure of another kind: ") + e.what());
  }
  return 0;
}
