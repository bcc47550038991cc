/*
 * Measures and empties the dependency folder. Two blocking functions walk the disk, and the
 * controller runs them on workers and awaits their futures. A clear calls beginClear, deletes,
 * bumps the folder generation if anything went, and ends in failClear or a new measurement.
 */
#include "app/state/storage/deps_storage_controller.h"

#include <QtConcurrent>

#include <QCoro/QCoroFuture>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "app/state/directories/directory_providers.h"
#include "app/state/storage/deps_folder_generation.h"

namespace vorlane {

namespace fs = std::filesystem;

std::uint64_t depsFolderBytes(const QString& folder) {
  const fs::path root(folder.toStdString());
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return 0;
  // A part that cannot be read leaves the size unknown: a sum of the rest would be a wrong figure.
  const auto unreadable = [&](const fs::path& where) {
    throw std::runtime_error("cannot read " + where.string() + ": " + ec.message());
  };
  std::uint64_t total = 0;
  fs::recursive_directory_iterator it(root, ec), end;
  if (ec) unreadable(root);
  // A failed increment turns the iterator into the end one and so leaves the loop; the check after
  // the loop is what reports it.
  for (; it != end; it.increment(ec)) {
    if (ec) unreadable(root);
    // The status is that of the entry itself, so a link is not a regular file here and its target
    // adds nothing.
    const fs::file_status status = it->symlink_status(ec);
    if (ec) unreadable(it->path());
    if (!fs::is_regular_file(status)) continue;
    const std::uintmax_t size = it->file_size(ec);
    if (ec) unreadable(it->path());
    total += size;
  }
  if (ec) unreadable(root);
  return total;
}

DepsClearResult clearDepsFolder(const QString& folder) {
  DepsClearResult result;
  const fs::path root(folder.toStdString());
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return result;
  // The listing is complete before the first deletion, so removing entries cannot disturb the
  // iteration. With three entries and a failure on the second, the result has removed = 1 and an
  // error.
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  if (ec) {
    result.error = "cannot list " + root.string() + ": " + ec.message();
    return result;
  }
  for (const auto& entry : entries) {
    // remove_all never follows a link: a link is removed, its target kept.
    fs::remove_all(entry, ec);
    if (ec) {
      result.error = "cannot delete " + entry.filename().string() + ": " + ec.message();
      return result;
    }
    ++result.removed;
  }
  return result;
}

QCoro::Task<double> DepsStorageController::computeSize() {
  const QString deps = ref().read(depsPathProvider);
  QFuture<std::uint64_t> work = QtConcurrent::run([deps] { return depsFolderBytes(deps); });
  const std::uint64_t bytes = co_await work;
  co_return static_cast<double>(bytes) / kBytesPerMb;
}

QCoro::Task<> DepsStorageController::clearStorage() {
  // Guard and container are taken before the first await, because this controller may be gone once
  // the worker is done.
  const state::WorkGuard guard = this->guard();
  state::Container& container = ref().container();
  beginClear();
  QString deps;
  // A handler cannot contain co_await, so the exception is carried out of the catch block and
  // reported below.
  std::exception_ptr noPath;
  try {
    deps = ref().read(depsPathProvider);
  } catch (...) {
    noPath = std::current_exception();
  }
  if (noPath) {
    co_await failClear(noPath, "clear deps storage");
    co_return;
  }
  QFuture<DepsClearResult> work = QtConcurrent::run([deps] { return clearDepsFolder(deps); });
  const DepsClearResult result = co_await work;
  // Even a partial clear removed files that holders may rely on: they start again.
  if (result.error.empty() || result.removed > 0) container.notifier(depsFolderGenerationProvider).bump();
  // Checked only after the bump, which goes through the container: holders must restart even when
  // this controller has expired.
  if (guard.expired()) co_return;
  if (!result.error.empty()) {
    co_await failClear(std::make_exception_ptr(std::runtime_error(result.error)), "clear deps storage");
    co_return;
  }
  co_await measure();
}

const state::NotifierProvider<DepsStorageController> depsStorageControllerProvider("depsStorageControllerProvider");

}  // namespace vorlane
