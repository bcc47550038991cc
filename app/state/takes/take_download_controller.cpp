/*
 * Downloads the files a take needs, checks them and places them in the dependency folder,
 * publishing progress or a failure as state. A run first looks at what is already in place, then
 * transfers the missing files, verifies each checksum, and unpacks and moves the lot once the last
 * one passes. Runs are coroutines that carry a guard for their turn: a cancel, a failure or a
 * renewal makes the guard stale, and code that resumes after a wait asks it before touching the
 * state. The look and the placing go through one shared queue, while transfers run outside it.
 */
#include "app/state/takes/take_download_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/data_models/composables/dep_helpers.h"
#include "app/state/common/file_transfers.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/file_downloader_provider.h"
#include "app/state/storage/deps_folder_generation.h"
#include "app/state/takes/take_download_files.h"
#include "app/state/takes/take_state_controller.h"
#include "app/storage/dep_files.h"
#include "app/utils/async.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"
#include "app/utils/path_helpers.h"
#include "app/utils/text_form.h"

namespace vorlane {

namespace take_download {
namespace {

Logger& log() { return Logger::get("take_download_controller"); }

// Requests are named by checksum and kind: their addresses are signed.
std::string requestName(const FileDownloadRequest& request) {
  return request.checksum + " " + std::string(request.fileType.kind());
}

// The checksum of a file already in place; empty when it cannot be read, so that it is replaced.
QCoro::Task<QString> presentChecksum(QString path) {
  try {
    const QString checksum = co_await getBase64Checksum(std::move(path));
    co_return checksum;
  } catch (const FileSystemError&) {
    co_return QString();
  }
}

bool allVerified(const std::vector<DownloadingFile>& files) {
  // The exact comparison holds because a finished file is given the literal 1, and
  // _handleProgressUpdate drops fractions of 1 or more. An empty list counts as verified.
  return std::all_of(files.begin(), files.end(), [](const DownloadingFile& f) { return f.progress == 1.0; });
}

// Removes a file or a link (never following it) or a folder with its content.
void removePath(const QString& path) {
  const QFileInfo info(path);
  // exists() follows links, so a dangling link is found only by the second test.
  if (!info.exists() && !info.isSymLink()) return;
  const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
  if (!removed) throw FileSystemError("Cannot delete " + path.toStdString());
}

}  // namespace
}  // namespace take_download

// What one attempt carries through its coroutines and callbacks. It is passed by value, so each of
// them keeps its own copy after the caller has returned. After a wait, ask stale() before using
// self: the holder may have been discarded or have begun another turn.
struct TakeStateDownloadController::Run {
  TakeStateDownloadController* self;
  state::WorkGuard guard;
  state::Container* container;
  std::int64_t takeId;
  // The addresses were fetched anew for this run: a second refusal is a failure.
  bool renewed = false;
  bool stale() const { return guard.stale(); }
};

TakeDownloadState TakeStateDownloadController::build() {
  container_ = &ref().container();
  // A clear of the dependency folder discards this holder: what it checked is gone.
  watchDepsFolder(ref());
  ref().onDispose([this] {
    // The turn ends before the transfers are cancelled, so whatever a cancelled transfer still
    // reports finds its run stale.
    runs_.supersede();
    stopTransfers();
  });
  return TakeDownloadState::notDownloading();
}

// The take's requests come before the version's. When both name the same checksum,
// _getFilesToDownload keeps the first, so the take's request wins.
void TakeStateDownloadController::downloadTake(Take take, ComposableVersion version) {
  std::vector<FileDownloadRequest> requests = DepHelpers::getTakeDeps(take, container_->read(depsPathProvider));
  for (FileDownloadRequest& r : DepHelpers::getTakeCvDeps(version)) requests.push_back(std::move(r));
  downloadFiles(std::move(take), std::move(version), std::move(requests));
}

void TakeStateDownloadController::downloadFiles(Take take, ComposableVersion version,
                                                std::vector<FileDownloadRequest> requests) {
  if (state().downloadingOrNull()) {
    // A second run would mix its entries with this one's transfers.
    take_download::log().info("download t-" + std::to_string(takeId_) + " already running");
    return;
  }
  stopTransfers();
  Run r{this, beginTurn(runs_), container_, takeId_};
  // Clears the error of an earlier failure before the new run shows.
  publish(TakeDownloadState::notDownloading());
  // The file list stays empty until the look at the disk is done. Publishing this state before the
  // launch is what turns away a second call in the meantime.
  publish(TakeDownloadState::downloading({std::move(take), std::move(version)}, 0, {}));
  launch(download(r, std::move(requests)), "take download");
}

// Looks for missing files in the shared queue, then takes one of three ways: complete at once when
// nothing is missing, renew the addresses when one has expired, or start the transfers. Exceptions
// from any of them end here and become the run's failure, unless the run is stale by then.
QCoro::Task<> TakeStateDownloadController::download(Run r, std::vector<FileDownloadRequest> requests) {
  try {
    // Named: g++ 12 may destroy a temporary inside a co_await expression twice.
    QCoro::Task<std::vector<DownloadingFile>> looking =
        r.container->read(takeDepsWorkProvider)->run<std::vector<DownloadingFile>>([r, requests = std::move(requests)] {
          return _getFilesToDownload(r, requests);
        });
    std::vector<DownloadingFile> all = co_await std::move(looking);
    if (r.stale()) co_return;
    // This points into the held state, so it is used up before a later publish or wait can replace
    // that state.
    const auto* d = r.self->state().downloadingOrNull();
    if (!d) co_return;
    std::vector<DownloadingFile> missing;
    for (DownloadingFile& f : all) {
      // The look marks a file that is already in place with 1; the others start at 0.
      if (f.progress != 1.0) missing.push_back(std::move(f));
    }
    take_download::log().info("downloading t-" + d->data.first.uid + " (" + std::to_string(missing.size()) + " files)");
    r.self->publish(TakeDownloadState::downloading(d->data, 0, missing));
    // With nothing to place, complete still replaces the holder, so observers read the disk again.
    if (missing.empty()) {
      co_await complete(r, {});
      co_return;
    }
    const Instant now = r.container->read(clockProvider)->now();
    // A renewed run skips this test. Otherwise addresses that come back already expired would be
    // renewed without end.
    if (!r.renewed && std::any_of(missing.begin(), missing.end(),
                                  [&](const DownloadingFile& f) { return f.request.addressExpiredAt(now); })) {
      co_await renewAddresses(r, false);
      co_return;
    }
    co_await _startTransfers(r, std::move(missing));
  } catch (const std::exception& e) {
    // A superseded run must not put its failure over the state of the run that followed it.
    if (r.stale()) co_return;
    r.self->failRun(e.what());
  }
}

// Lists the needed files, with progress 1 for those whole in place and 0 for those to fetch. Runs
// as a job of the shared queue, because it also deletes bad files and unpacks archives whose
// folder is missing. A stale run gets an empty list, which download discards by asking the guard
// first.
QCoro::Task<std::vector<DownloadingFile>> TakeStateDownloadController::_getFilesToDownload(
    Run r, std::vector<FileDownloadRequest> requests) {
  const QString downloads = r.container->read(tmpDownloadDirectoryProvider);
  const QString deps = r.container->read(depsPathProvider);
  if (!QDir().mkpath(downloads)) throw FileSystemError("Cannot create folder " + downloads.toStdString());
  if (!QDir().mkpath(deps)) throw FileSystemError("Cannot create folder " + deps.toStdString());

  // Two requests with one checksum become a single transfer, placed where the first of them says.
  std::vector<FileDownloadRequest> unique;
  for (FileDownloadRequest& request : requests) {
    const bool seen = std::any_of(unique.begin(), unique.end(),
                                  [&](const FileDownloadRequest& q) { return q.checksum == request.checksum; });
    if (!seen) unique.push_back(std::move(request));
  }

  std::vector<DownloadingFile> files;
  std::vector<std::optional<QCoro::Task<QString>>> present;  // started together, awaited in order
  for (const FileDownloadRequest& request : unique) {
    DownloadingFile f{
        .request = request,
        .progress = 0,
        .filePath = DepHelpers::depPath(request, deps).toStdString(),
        .downloadFilePath = QDir(downloads).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)).toStdString(),
        .extractZipPath = request.extractZipPath};
    const QFileInfo info(QString::fromStdString(f.filePath));
    // A link is not accepted as a present file, even when its target has the right content; it is
    // deleted below and the file fetched.
    if (info.isFile() && !info.isSymLink()) {
      present.emplace_back(take_download::presentChecksum(info.filePath()));
    } else {
      present.emplace_back(std::nullopt);
    }
    files.push_back(std::move(f));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    DownloadingFile& f = files[i];
    const QString path = QString::fromStdString(f.filePath);
    const std::optional<QString> folder =
        f.extractZipPath ? std::optional<QString>(QString::fromStdString(*f.extractZipPath)) : std::nullopt;
    if (present[i]) {
      const QString checksum = co_await std::move(*present[i]);
      if (r.stale()) co_return std::vector<DownloadingFile>{};
      if (checksum.toStdString() == f.request.checksum) {
        // The archive is good but its folder is gone, so it is unpacked again without a transfer.
        if (folder && !QFileInfo(*folder).isDir()) {
          QString zip = path;
          QString into = *folder;
          std::optional<std::string> unpackError;
          try {
            co_await extractArchive(std::move(zip), std::move(into));
          } catch (const std::exception& e) {
            unpackError = e.what();
          }
          if (unpackError) {
            // An archive that cannot be unpacked is no dependency: the next download fetches it again
            // rather than failing on it for good.
            take_download::log().fine("deleting unpackable archive " + f.filePath);
            take_download::removePath(path);
            throw FileSystemError(*unpackError);
          }
          if (r.stale()) co_return std::vector<DownloadingFile>{};
        }
        f.progress = 1;
        continue;
      }
    }
    // Whatever lies at the name without the right content (a bad file, a link, a folder) goes.
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
      take_download::log().fine("deleting bad file " + f.filePath);
      take_download::removePath(path);
      // The unpacked folder goes with its bad archive. The test above asks only whether the folder
      // exists, so old content would later pass for that of the new archive.
      if (folder) take_download::removePath(*folder);
    }
    take_download::log().finest("downloading " + take_download::requestName(f.request) + " -> " + f.filePath);
  }
  std::vector<DownloadingFile> out = files;
  co_return out;
}

// Starts the transfers and wires their reports to this run. The callbacks hold a copy of the run,
// not a reference, since they can fire after this coroutine has ended.
QCoro::Task<> TakeStateDownloadController::_startTransfers(Run r, std::vector<DownloadingFile> files) {
  FileTransferCallbacks callbacks;
  callbacks.progress = [r](const FileDownloadRequest& request, qint64 received, qint64 total) {
    _handleProgressUpdate(r, request, received, total);
  };
  callbacks.done = [r](const FileDownloadRequest& request) {
    // The checksum check has to wait for a worker, so it runs as a coroutine of its own and the
    // callback returns at once.
    launch(_handleCompletedDownload(r, request), "take file download");
  };
  callbacks.failed = [r](const FileDownloadRequest& request, FileDownloadFailure failure) {
    _handleFailedTransfer(r, request, std::move(failure));
  };
  callbacks.stale = [r] { return r.stale(); };
  callbacks.keep = [r](const FileDownloadRequest&, std::shared_ptr<FileDownloadHandle> handle) {
    // Keeps the handle so that stopTransfers can cancel it.
    r.self->running_.push_back(std::move(handle));
  };
  std::shared_ptr<FileDownloader> downloader = r.container->read(fileDownloaderProvider);
  const std::optional<FileDownloadFailure> failure =
      co_await startFileTransfers(std::move(downloader), std::move(files), std::move(callbacks));
  // A stale run has already been ended by a cancel, a failure or a renewal, so its failure is not
  // published again.
  if (!failure || r.stale()) co_return;
  // Addresses signed before the service restarted are refused, expired or not.
  if (failure->httpStatus() == 403 && !r.renewed) {
    co_await renewAddresses(r, true);
    co_return;
  }
  r.self->failRun(failure->message());
}

// Ends the current attempt and starts the run over with freshly signed addresses. With refused
// set, a listed file of the version is enough to fetch the version again; otherwise its address
// must also have expired. The take is fetched either way. The new run is marked renewed, so this
// happens once.
QCoro::Task<> TakeStateDownloadController::renewAddresses(Run r, bool refused) {
  const auto* d = r.self->state().downloadingOrNull();
  if (!d) co_return;
  // Copies, because the state may change while the fetches below are awaited.
  const Take take = d->data.first;
  const ComposableVersion version = d->data.second;
  const Instant now = r.container->read(clockProvider)->now();
  // Which address was refused is not known: any of the version's still to come may be.
  const std::vector<FileDownloadRequest> versionDeps = DepHelpers::getTakeCvDeps(version);
  // Example: the sky capture is still listed and its address has an hour left. An expiry elsewhere
  // keeps the version as it is, while a refusal fetches it again.
  const bool versionStale =
      std::any_of(d->downloadingFiles.begin(), d->downloadingFiles.end(), [&](const DownloadingFile& f) {
        return std::any_of(versionDeps.begin(), versionDeps.end(), [&](const FileDownloadRequest& v) {
          return v.checksum == f.request.checksum && (refused || v.addressExpiredAt(now));
        });
      });
  take_download::log().info("renewing the download addresses of t-" + take.uid);
  // This attempt's transfers and their reports end here.
  r.self->stopTransfers();
  // The new turn makes the old run stale, so from here on only next may be used to ask the guard
  // or report.
  Run next{r.self, r.self->beginTurn(r.self->runs_), r.container, r.takeId, true};
  std::optional<Take> freshTake;
  std::optional<ComposableVersion> freshVersion;
  // Failures must be handled here. If they reached the handler in download, it would find the old
  // run stale and drop them, leaving the state at downloading.
  try {
    Take fetched = co_await TakeKind::fetch(*next.container, next.takeId);
    freshTake = std::move(fetched);
    if (next.stale()) co_return;
    if (versionStale) {
      ComposableVersion fetchedVersion = co_await ComposableVersionKind::fetch(*next.container, version.id);
      freshVersion = std::move(fetchedVersion);
    } else {
      freshVersion = version;
    }
  } catch (const std::exception& e) {
    if (!next.stale()) next.self->failRun(e.what());
    co_return;
  }
  if (next.stale()) co_return;
  // The take's holder gets the fresh addresses too: a later check starts from them.
  next.container->notifier(takeStateControllerProvider(next.takeId)).fullUpdate(*freshTake);
  std::vector<FileDownloadRequest> requests =
      DepHelpers::getTakeDeps(*freshTake, next.container->read(depsPathProvider));
  for (FileDownloadRequest& request : DepHelpers::getTakeCvDeps(*freshVersion)) requests.push_back(std::move(request));
  next.self->publish(TakeDownloadState::downloading({std::move(*freshTake), std::move(*freshVersion)}, 0, {}));
  // The look at the disk runs again in full, and only files in the dependency folder count as
  // present.
  co_await download(next, std::move(requests));
}

// Puts one transfer's fraction into the file list and publishes the mean over the files.
void TakeStateDownloadController::_handleProgressUpdate(Run r, FileDownloadRequest request, qint64 received,
                                                        qint64 total) {
  // An unknown or empty length says nothing of the progress.
  if (total <= 0) return;
  const double fraction = static_cast<double>(received) / static_cast<double>(total);
  if (r.stale()) {
    take_download::log().finest("task " + take_download::requestName(request) + " progress update (" +
                                text::of(fraction) + ") but was cancelled");
    return;
  }
  const auto* d = r.self->state().downloadingOrNull();
  if (!d) return;
  // Only the checksum check completes a file.
  if (fraction <= 0.0 || fraction >= 1.0) return;
  // The published list is not changed in place: a copy is edited and published as a new state.
  std::vector<DownloadingFile> files = d->downloadingFiles;
  bool found = false;
  double sum = 0;
  for (DownloadingFile& f : files) {
    if (f.request == request) {
      f.progress = fraction;
      found = true;
    }
    sum += f.progress;
  }
  if (!found) return;
  // Files count equally whatever their size: fractions of 1, 0.5 and 0 give 0.5.
  const double overall = sum / static_cast<double>(files.size());
  r.self->publish(TakeDownloadState::downloading(d->data, overall, std::move(files)));
}

// Verifies one finished transfer. A wrong checksum fails the whole run; a right one marks the file
// as done, and the file that finishes last leads on to complete.
QCoro::Task<> TakeStateDownloadController::_handleCompletedDownload(Run r, FileDownloadRequest request) {
  if (r.stale() || !r.self->state().downloadingOrNull()) {
    take_download::log().finest("task " + take_download::requestName(request) + " completed but was cancelled");
    co_return;
  }
  take_download::log().finer("task " + take_download::requestName(request) + " completed");
  // A copy, since the state it comes from can be replaced while the checksum is computed.
  std::optional<DownloadingFile> file;
  for (const DownloadingFile& f : r.self->state().downloadingOrNull()->downloadingFiles) {
    if (f.request == request) file = f;
  }
  if (!file) co_return;
  QString checksum;
  try {
    checksum = co_await getBase64Checksum(QString::fromStdString(file->downloadFilePath));
  } catch (const std::exception& e) {
    if (!r.stale()) r.self->failRun(e.what());
    co_return;
  }
  // The run may have been cancelled, or failed through another file, during the checksum.
  if (r.stale() || !r.self->state().downloadingOrNull()) {
    take_download::log().finest("task " + take_download::requestName(request) + " completed but was cancelled");
    co_return;
  }
  const std::string actual = checksum.toStdString();
  if (actual != request.checksum) {
    const std::string mismatch = "Checksum mismatch for " + request.checksum + "!=" + actual;
    r.self->failRun(mismatch + " ");
    throw std::runtime_error(mismatch);
  }
  // Read again after the wait: other files may have progressed or finished meanwhile, and the
  // older list would undo their marks.
  const auto* d = r.self->state().downloadingOrNull();
  std::vector<DownloadingFile> files = d->downloadingFiles;
  double sum = 0;
  for (DownloadingFile& f : files) {
    if (f.request == request) f.progress = 1;
    sum += f.progress;
  }
  // With files at 1, 1 and 0.4 the mean of 0.8 is published and the run goes on. When the third
  // passes its check, the list goes straight to complete.
  if (!take_download::allVerified(files)) {
    const double overall = sum / static_cast<double>(files.size());
    r.self->publish(TakeDownloadState::downloading(d->data, overall, std::move(files)));
    co_return;
  }
  co_await complete(r, std::move(files));
}

// One failed transfer ends the whole run; failRun cancels the others.
void TakeStateDownloadController::_handleFailedTransfer(Run r, FileDownloadRequest request,
                                                        FileDownloadFailure failure) {
  if (r.stale() || !r.self->state().downloadingOrNull()) {
    take_download::log().finest("task " + take_download::requestName(request) + " failed but was cancelled");
    return;
  }
  take_download::log().warning("task " + take_download::requestName(request) + " failed");
  r.self->failRun(failure.message());
}

// Places the verified files as a job of the shared queue, then replaces this holder with a fresh
// one. An empty list goes the same way and moves nothing. A failure in placing becomes the run's
// failure and leaves the holder as it is.
QCoro::Task<> TakeStateDownloadController::complete(Run r, std::vector<DownloadingFile> files) {
  take_download::log().info("download t-" + std::to_string(r.takeId) + " complete");
  // Every transfer has ended; their files are about to move.
  r.self->running_.clear();
  try {
    QCoro::Task<> placing = r.container->read(takeDepsWorkProvider)->run<void>([r, files = std::move(files)] {
      return placeFiles(r, files);
    });
    co_await std::move(placing);
  } catch (const std::exception& e) {
    if (!r.stale()) r.self->failRun(e.what());
    co_return;
  }
  if (r.stale()) co_return;
  const std::shared_ptr<Delay> delay = r.container->read(delayProvider);
  co_await delay->wait(std::chrono::milliseconds(20));
  // Asked again because a cancel can arrive during the pause; the holder must then not be
  // replaced.
  if (r.stale()) co_return;
  r.self->running_.clear();
  // A fresh holder in its first state; observers then read the disk again.
  r.container->invalidate(takeDownloadControllerProvider(r.takeId));
}

// Unpacks and moves a run's verified files while holding the shared queue's turn. Files already in
// place are dropped first, then the archives are unpacked, and the downloads move last. An archive
// in the dependency folder thus appears only after its unpacking has succeeded.
QCoro::Task<> TakeStateDownloadController::placeFiles(Run r, std::vector<DownloadingFile> verified) {
  // The job may have waited in the queue behind another download, and the run may have been
  // cancelled meanwhile. Its downloads are deleted here because their transfers have ended and
  // their handles are gone.
  if (r.stale()) {
    for (const DownloadingFile& f : verified) QFile::remove(QString::fromStdString(f.downloadFilePath));
    co_return;
  }
  // Another download that named the same files may have placed them since this one looked: a file
  // whole in place, its folder unpacked, counts as done, and this run's copy goes.
  std::vector<DownloadingFile> files;
  for (DownloadingFile& f : verified) {
    const QString path = QString::fromStdString(f.filePath);
    const QFileInfo info(path);
    // A file without an archive folder needs no unpacking and passes this test.
    const bool unpacked = !f.extractZipPath || QFileInfo(QString::fromStdString(*f.extractZipPath)).isDir();
    if (info.isFile() && !info.isSymLink() && unpacked) {
      const QString checksum = co_await take_download::presentChecksum(path);
      if (checksum.toStdString() == f.request.checksum) {
        take_download::log().finer("already in place " + f.filePath);
        QFile::remove(QString::fromStdString(f.downloadFilePath));
        continue;
      }
    }
    files.push_back(std::move(f));
  }
  // Archives unpack from the download folder before anything moves: one that fails leaves no
  // archive in the dependency folder that every later check would find and fail on again.
  std::vector<QCoro::Task<>> extractions;
  for (const DownloadingFile& f : files) {
    if (!f.extractZipPath) continue;
    QString zip = QString::fromStdString(f.downloadFilePath);
    QString folder = QString::fromStdString(*f.extractZipPath);
    take_download::log().finer("extracting " + f.filePath + " -> " + *f.extractZipPath);
    extractions.push_back(extractArchive(std::move(zip), std::move(folder)));
  }
  std::optional<std::string> extractError;
  // Every extraction is awaited even after one has failed, so none is still reading an archive
  // when the downloads are deleted below. The first error is the one reported.
  for (auto& extraction : extractions) {
    try {
      co_await std::move(extraction);
    } catch (const std::exception& e) {
      if (!extractError) extractError = e.what();
    }
  }
  // Nothing has moved yet, so the dependency folder gains no file from this run. A folder that did
  // unpack stays, but without its archive in place the next look fetches the file again.
  if (r.stale() || extractError) {
    for (const DownloadingFile& f : files) QFile::remove(QString::fromStdString(f.downloadFilePath));
    if (r.stale()) co_return;
    throw FileSystemError(*extractError);
  }
  std::vector<TakeFileMove> moves;
  for (const DownloadingFile& f : files) moves.push_back({f.downloadFilePath, f.filePath});
  if (moves.empty()) co_return;
  const std::string deps = r.container->read(depsPathProvider).toStdString();
  // The moves run on a worker thread and report by text, for the same reason as in extractArchive.
  const std::string moveError = co_await QtConcurrent::run(moveTakeFilesIntoDeps, std::move(moves), deps);
  // Asked before the error, so a cancelled run does not report a failed move.
  if (r.stale()) co_return;
  if (!moveError.empty()) throw FileSystemError(moveError);
}

// Runs the unpacking on a worker thread and turns the returned text back into an exception on the
// awaiting side.
QCoro::Task<> TakeStateDownloadController::extractArchive(QString zip, QString folder) {
  take_download::log().fine("extracting " + zip.toStdString() + " -> " + folder.toStdString());
  const QStringList paths{zip, folder};
  // The worker hands back the failure's text: QtConcurrent would wrap the exception and lose it.
  const std::string error = co_await QtConcurrent::run(
      [](QStringList p) -> std::string {
        try {
          _extractZipRoutine(p);
          return {};
        } catch (const std::exception& e) {
          return e.what();
        }
      },
      paths);
  if (!error.empty()) throw FileSystemError(error);
}

// Reads the folder path before the first wait, because the container may be gone afterwards. The
// download itself goes through the take's holder, which ignores the call if one is already
// running.
QCoro::Task<> checkTakeDownload(state::Container& container, state::WorkGuard containerAlive, Take take,
                                std::optional<ComposableVersion> version) {
  take_download::log().finer("checkDownload t-" + std::to_string(take.id));
  const QString deps = container.read(depsPathProvider);
  const bool downloaded = co_await DepFiles::takeIsDownloaded(take, version, deps);
  if (containerAlive.expired()) co_return;
  // Without its version the sky capture is unknown, so there is nothing whole to fetch.
  if (downloaded || !version) co_return;
  const std::int64_t id = take.id;
  container.notifier(takeDownloadControllerProvider(id)).downloadTake(std::move(take), std::move(*version));
}

// Without a running download the state stays as it is, so an error on show is kept; resetIfErrors
// is what clears it.
void TakeStateDownloadController::cancelDownload() {
  take_download::log().info("cancelling download " + std::to_string(takeId_));
  if (!state().downloadingOrNull()) return;
  // The turn ends first, so reports set off by the cancelling below are ignored.
  runs_.supersede();
  stopTransfers();
  publish(TakeDownloadState::notDownloading());
}

// Leaves a running download alone, since only the idle state with an error matches.
void TakeStateDownloadController::resetIfErrors() {
  const auto* n = state().notDownloadingOrNull();
  if (n && n->error) publish(TakeDownloadState::notDownloading());
}

// Log and state both get the redacted text, as a message may contain a signed address. Ending the
// turn also means that later failures of the same run find it stale, so the first one stays on
// show.
void TakeStateDownloadController::failRun(const std::string& message) {
  const std::string text = redactForLog(message);
  take_download::log().severe("downloadTake error " + text);
  runs_.supersede();
  stopTransfers();
  const Instant now = container_->read(clockProvider)->now();
  publish(TakeDownloadState::notDownloading(DownloadError{text, now}));
}

void TakeStateDownloadController::stopTransfers() {
  std::vector<std::shared_ptr<FileDownloadHandle>> running;
  // The member is emptied before the first cancel, so a cancel that calls back into this holder
  // does not change the list being walked.
  running.swap(running_);
  for (const auto& handle : running) handle->cancel();
}

const state::NotifierFamily<TakeStateDownloadController, std::int64_t> takeDownloadControllerProvider(
    "takeDownloadControllerProvider", state::Lifetime::KeepAlive);

// One job at a time, in order of arrival. A job must not queue another and wait for it, since that
// one could not start until the first had ended; download therefore awaits the end of its look
// before complete queues the placing.
const state::Provider<std::shared_ptr<WorkQueue>> takeDepsWorkProvider(
    "takeDepsWorkProvider",
    [](state::Ref&) {
      return std::make_shared<WorkQueue>("take dependency folder work", 1, WorkQueue::Order::arrival, std::nullopt,
                                         nullptr);
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
