/*
 * Downloads the dependency files of one composable version and hands the version over for
 * unpacking. A run lists the files, skips those already in place, fetches the others under random
 * names in a download folder and checks each checksum; once the last one matches, it moves them
 * together into the dependencies folder. Transfers report through callbacks, which carry a Run
 * whose guard tells whether their run still counts. The published state lists the files and their
 * progress, and a retry reads from it what a failed run had verified. A failed transfer or check
 * keeps those files, while a cancel deletes them.
 */
#include "app/state/composables/composable_version_download_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <string>

#include "app/data_models/composables/dep_helpers.h"
#include "app/state/common/file_transfers.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/file_downloader_provider.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/storage/file_into_place.h"
#include "app/utils/async.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"
#include "app/utils/path_helpers.h"
#include "app/utils/url_helpers.h"

namespace vorlane {

namespace version_download {
namespace {

Logger& log() { return Logger::get("composable_version_download_controller"); }

std::string cvName(std::int64_t id) { return "cv-" + std::to_string(id); }

// Moves verified files from the download folder into the dependencies folder, so a dependency
// file is never seen half-written.
struct Move {
  // A path in the download folder under a random name; `to` is the file's final place among the
  // dependencies.
  std::string from;
  std::string to;
};

// Runs on a worker thread, so it takes copies and touches no holder state. It returns an empty
// text on success and stops at the first failure. Files moved before that stay in place, where the
// next run finds them by their checksum.
std::string moveVerifiedIntoDeps(std::vector<Move> moves, std::string depsFolder) {
  for (const Move& m : moves) {
    try {
      moveIntoPlace(QString::fromStdString(m.from), QString::fromStdString(m.to));
    } catch (const FileSystemError& e) {
      return downloadedFileMoveError(e, depsFolder);
    }
  }
  return {};
}

// The checksum of a file already in place; empty when it cannot be read, so that it is replaced.
QCoro::Task<QString> presentChecksum(QString path) {
  try {
    const QString checksum = co_await getBase64Checksum(std::move(path));
    co_return checksum;
  } catch (const std::exception&) {
    co_return QString();
  }
}

bool allVerified(const std::vector<DownloadingFile>& files) {
  // The exact comparison holds because 1 is assigned only after a matching checksum; progress
  // reports of 1.0 or more are dropped. An empty list counts as verified.
  return std::all_of(files.begin(), files.end(), [](const DownloadingFile& f) { return f.progress == 1.0; });
}

// Each file weighs the same whatever its size: progress of 1, 0.5 and 0 gives 0.5. An empty list
// gives 0, which avoids a division by zero.
double overallProgress(const std::vector<DownloadingFile>& files) {
  double sum = 0;
  for (const DownloadingFile& f : files) sum += f.progress;
  return files.empty() ? 0.0 : sum / static_cast<double>(files.size());
}

// The files a run verified, in the download folder until the last one is verified; a run that
// failed keeps them there for its retry.
std::vector<DownloadingFile> verifiedOf(const ComposableVersionDownloadState& state, bool failedOnly = true) {
  std::vector<DownloadingFile> out;
  const auto* d = state.downloadingOrNull();
  // By default only a failed run gives up its files, for a retry. Cancel and dispose pass false,
  // to collect the verified files of a run that is still going too.
  if (!d || (failedOnly && !d->downloadFailure)) return out;
  for (const DownloadingFile& f : d->downloadingFiles) {
    if (f.progress == 1.0) out.push_back(f);
  }
  return out;
}

void removeFiles(const std::vector<DownloadingFile>& files) {
  for (const DownloadingFile& f : files) QFile::remove(QString::fromStdString(f.downloadFilePath));
}

}  // namespace
}  // namespace version_download

// Identifies one run and is copied into its callbacks and coroutines, which can outlive it. `self`
// is a plain pointer and is meant to be used only while stale() answers false.
struct ComposableVersionDownloadController::Run {
  ComposableVersionDownloadController* self;
  state::WorkGuard guard;
  state::Container* container;
  std::int64_t id;
  bool stale() const { return guard.stale(); }
};

ComposableVersionDownloadState ComposableVersionDownloadController::build() {
  container_ = &ref().container();
  ref().onDispose([this] {
    // No retry can reach the verified files once the holder and its state are gone, so they are
    // deleted along with the stopped transfers.
    _cancelDownload();
    version_download::removeFiles(version_download::verifiedOf(state(), false));
  });
  return ComposableVersionDownloadState::notDownloaded();
}

QCoro::Task<> ComposableVersionDownloadController::downloadComposable(ComposableVersion version) {
  // Only a download without a failure blocks a new one. After a failure the state is still
  // `downloading`, and the call goes on as a retry.
  if (const auto* d = state().downloadingOrNull(); d && !d->downloadFailure) {
    version_download::log().info("download of " + version_download::cvName(id_) + " already running");
    co_return;
  }
  // A retry after a failure keeps what that run verified; a download of another version does not.
  std::vector<DownloadingFile> verified = version_download::verifiedOf(state());
  const auto* before = state().downloadingOrNull();
  // The uid tells a retry from a download of another version; the latter starts with an empty list
  // and none of the old files.
  if (before && before->data.uid != version.uid) {
    version_download::removeFiles(verified);
    verified.clear();
  }
  _cancelDownload();
  // Taken after the old transfers are stopped. The guard of this new turn is what later tells the
  // run that it has been superseded.
  Run r{this, beginTurn(runs_), container_, id_};
  co_await download(r, std::move(version), std::move(verified));
}

// Prepares a run and starts its transfers; completion normally comes later, through the callbacks.
// `verified` holds the files kept from a failed run, and this copy serves for cleaning up if the
// run ends early.
QCoro::Task<> ComposableVersionDownloadController::download(Run r, ComposableVersion version,
                                                            std::vector<DownloadingFile> verified) {
  try {
    LocalSettingsController& settings = r.container->notifier(localSettingsStateProvider);
    const auto* loaded = settings.state().loaded();
    if (!loaded) throw std::logic_error("unhandled " + settings.state().toString());
    const auto& listed = loaded->userDownloadedComposables;
    // The uid is recorded only if it is not listed yet, so a retry adds no second entry.
    if (std::find(listed.begin(), listed.end(), version.uid) == listed.end()) {
      co_await settings.addUserDownloadedComposable(version.uid);
    }
    // Nothing is deleted here, because the state has not been replaced yet and still lists the
    // kept files.
    if (r.stale()) co_return;

    r.self->publish(ComposableVersionDownloadState::notDownloaded());
    r.self->publish(ComposableVersionDownloadState::downloading(version, 0, {}));
    // From here only this run knows the kept files: a run that ends early takes them along.
    const std::shared_ptr<Delay> delay = r.container->read(delayProvider);
    co_await delay->wait(std::chrono::milliseconds(100));
    if (r.stale()) {
      version_download::removeFiles(verified);
      co_return;
    }

    // The callee gets its own copy of `verified` and takes entries out of it; the list here stays
    // complete for the cleanup below.
    std::vector<DownloadingFile> all = co_await _getFilesToDownload(r, version, verified);
    if (r.stale()) {
      version_download::removeFiles(verified);
      co_return;
    }
    // Files in place are left out; files verified by a failed run stay listed, as verified.
    const auto reused = [&](const DownloadingFile& f) {
      return std::any_of(verified.begin(), verified.end(),
                         [&](const DownloadingFile& v) { return v.downloadFilePath == f.downloadFilePath; });
    };
    std::vector<DownloadingFile> missing;
    for (DownloadingFile& f : all) {
      // Download paths are random, so an equal path means that the entry took over a kept file.
      // With A in place, B kept and C new, `missing` is B and C, `toFetch` is C, and the progress
      // starts at 0.5.
      if (f.progress != 1.0 || reused(f)) missing.push_back(std::move(f));
    }
    std::vector<DownloadingFile> toFetch;
    for (const DownloadingFile& f : missing) {
      if (f.progress != 1.0) toFetch.push_back(f);
    }
    version_download::log().info("downloading cv-" + version.uid + " (" + std::to_string(toFetch.size()) + " files)");
    r.self->publish(
        ComposableVersionDownloadState::downloading(version, version_download::overallProgress(missing), missing));
    if (missing.empty()) {
      // Nothing to fetch: no transfer would ever complete, so hand over now.
      co_await handOver(r);
      co_return;
    }
    // All missing files were verified by the failed run. No transfer will report completion, so
    // the move is started directly.
    if (toFetch.empty()) {
      co_await completeRun(r, std::move(missing));
      co_return;
    }
    co_await _downloadFiles(r, std::move(toFetch));
  } catch (const FileDownloadFailure& failure) {
    // A transfer that could not start: the same retry as one that failed on the way.
    version_download::log().warning("downloadComposable transfer failed: " + redactForLog(failure.message()));
    // Keeps the list in the state together with the failure, so the verified files are there for a
    // retry.
    if (!r.stale()) r.self->failRun(failure);
  } catch (const std::exception& e) {
    version_download::log().severe("downloadComposable error " + redactForLog(e.what()));
    // Steps such as handOver call failRun before they rethrow, which ends the run. Returning here
    // keeps the failure they published from being overwritten by the general error below.
    if (r.stale()) co_return;
    r.self->runs_.supersede();
    r.self->_cancelDownload();
    // The state published next lists no files, so a later run could not find the kept ones.
    version_download::removeFiles(verified);
    const Instant now = r.container->read(clockProvider)->now();
    r.self->publish(ComposableVersionDownloadState::notDownloaded(DownloadError{kUnknownError, now}));
  }
}

// Returns one entry per distinct dependency: progress 1 when a matching file is in place or was
// kept by a failed run, 0 when it must be fetched. On the way it clears wrong files from the
// dependency paths and deletes kept files that are no longer of use.
QCoro::Task<std::vector<DownloadingFile>> ComposableVersionDownloadController::_getFilesToDownload(
    Run r, ComposableVersion version, std::vector<DownloadingFile> verified) {
  const QString downloads = r.container->read(tmpDownloadDirectoryProvider);
  const QString deps = r.container->read(depsPathProvider);
  QDir().mkpath(downloads);
  QDir().mkpath(deps);

  // Only Blender scenes can be downloaded; any other kind raises before a file is looked at or
  // removed.
  const auto* scene = version.composableType.as<SceneComposableType>();
  if (!scene) throw std::runtime_error("unhandled " + redactForLog(version.composableType.toString()));
  if (!scene->sceneType.as<BlenderSceneType>()) {
    throw std::runtime_error("unhandled " + redactForLog(scene->sceneType.toString()));
  }

  std::vector<FileDownloadRequest> requests;
  for (FileDownloadRequest& request : DepHelpers::getComposableDeps(version)) {
    // Requests with the same checksum are for the same content, so only the first is kept. The
    // checksum can then serve as the key that finds a kept file further down.
    const bool seen = std::any_of(requests.begin(), requests.end(),
                                  [&](const FileDownloadRequest& q) { return q.checksum == request.checksum; });
    if (!seen) requests.push_back(std::move(request));
  }

  std::vector<DownloadingFile> files;
  // Has the same indexes as `files`; an entry without a task means there is no regular file at
  // that path.
  std::vector<std::optional<QCoro::Task<QString>>> present;  // started together, awaited in order
  for (const FileDownloadRequest& request : requests) {
    DownloadingFile f{
        .request = request,
        .progress = 0,
        .filePath = DepHelpers::depPath(request, deps).toStdString(),
        .downloadFilePath = QDir(downloads).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)).toStdString()};
    const QString path = QString::fromStdString(f.filePath);
    const QFileInfo info(path);
    // isFile() follows links and is true for a link to a file, so links have to be ruled out
    // separately.
    if (info.isFile() && !info.isSymLink()) {
      present.emplace_back(version_download::presentChecksum(path));
    } else {
      present.emplace_back(std::nullopt);
    }
    files.push_back(std::move(f));
  }
  // A verified file of the failed run, by checksum: the addresses may have been signed again.
  const auto takeVerified = [&](const FileDownloadRequest& request) -> std::optional<DownloadingFile> {
    // Takes the match out of the list, so each kept file is used once and what remains after the
    // loop belongs to no current dependency.
    const auto it = std::find_if(verified.begin(), verified.end(),
                                 [&](const DownloadingFile& v) { return v.request.checksum == request.checksum; });
    if (it == verified.end()) return std::nullopt;
    DownloadingFile v = *it;
    verified.erase(it);
    return v;
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    DownloadingFile& f = files[i];
    const QString path = QString::fromStdString(f.filePath);
    const std::optional<DownloadingFile> earlier = takeVerified(f.request);
    if (present[i]) {
      const QString checksum = co_await std::move(*present[i]);
      if (checksum.toStdString() == f.request.checksum) {
        // The copy in the dependencies folder is good, so the kept download of the same content is
        // surplus.
        if (earlier) QFile::remove(QString::fromStdString(earlier->downloadFilePath));
        f.progress = 1;
        continue;
      }
      version_download::log().fine("deleting bad file " + f.filePath);
      // A wrong file that can't be deleted ends the preparation, before any transfer is started.
      if (!QFile::remove(path)) throw FileSystemError("Cannot delete " + f.filePath);
    } else if (QFileInfo(path).isSymLink()) {
      // A link is never trusted as a dependency; only the link itself goes.
      version_download::log().fine("deleting bad file " + f.filePath);
      if (!QFile::remove(path)) throw FileSystemError("Cannot delete " + f.filePath);
    } else if (QFileInfo::exists(path)) {
      // Something else, such as a folder, occupies the path. It is left alone and the download
      // fails.
      throw FileSystemError("Not a file: " + f.filePath);
    }
    if (earlier) {
      // Checked again: only a matching checksum makes a file verified.
      const QString kept = QString::fromStdString(earlier->downloadFilePath);
      const QFileInfo keptInfo(kept);
      QString checksum;
      if (keptInfo.isFile() && !keptInfo.isSymLink()) checksum = co_await version_download::presentChecksum(kept);
      if (checksum.toStdString() == f.request.checksum) {
        version_download::log().fine("keeping verified " + f.request.checksum + " of the last run");
        // The entry takes over the old path, which is how download() recognises it as kept. If the
        // checksum does not match, the old file is deleted and the entry stays at 0 with its fresh
        // random path.
        f.downloadFilePath = earlier->downloadFilePath;
        f.progress = 1;
        continue;
      }
      QFile::remove(kept);
    }
    version_download::log().finest("downloading " + f.request.toString() + " -> " + f.filePath);
  }
  // Verified files this version no longer lists.
  version_download::removeFiles(verified);
  std::vector<DownloadingFile> out = files;
  co_return out;
}

// Starts the transfers and wires their reports to the run. The callbacks capture the Run by value,
// because they are called after this coroutine has ended.
QCoro::Task<> ComposableVersionDownloadController::_downloadFiles(Run r, std::vector<DownloadingFile> files) {
  FileTransferCallbacks callbacks;
  callbacks.progress = [r](const FileDownloadRequest& request, qint64 received, qint64 total) {
    // Without a known total there is no fraction to compute, so such a report is dropped.
    // Otherwise 50 of 200 bytes gives 0.25.
    if (total > 0) _handleProgressUpdate(r, request, static_cast<double>(received) / static_cast<double>(total));
  };
  callbacks.done = [r](const FileDownloadRequest& request) {
    // A callback can't await, so the checksum check is launched as a task of its own; its
    // exceptions end up there and not in download().
    launch(_handleCompletedDownload(r, request), "version file download");
  };
  callbacks.failed = [r](const FileDownloadRequest& request, FileDownloadFailure failure) {
    handleFailedTransfer(r, request, std::move(failure));
  };
  callbacks.stale = [r] { return r.stale(); };
  callbacks.keep = [r](const FileDownloadRequest& request, std::shared_ptr<FileDownloadHandle> handle) {
    // The handles are collected so that _cancelDownload can stop transfers that are still under
    // way.
    r.self->running_.push_back({request, std::move(handle)});
  };
  std::shared_ptr<FileDownloader> downloader = r.container->read(fileDownloaderProvider);
  const std::optional<FileDownloadFailure> failure =
      co_await startFileTransfers(std::move(downloader), std::move(files), std::move(callbacks));
  // Thrown so that download() treats a failed start like a transfer that failed later and leaves
  // it open to a retry.
  if (failure) throw *failure;
}

void ComposableVersionDownloadController::_handleProgressUpdate(Run r, FileDownloadRequest request, double fraction) {
  if (r.stale()) {
    version_download::log().finest("task " + request.toString() + " progress update (" + text::of(fraction) +
                                   ") but was cancelled");
    return;
  }
  const auto* d = r.self->state().downloadingOrNull();
  if (!d) return;
  // Only the checksum check completes a file.
  if (fraction <= 0.0 || fraction >= 1.0) return;
  for (const DownloadingFile& f : d->downloadingFiles) {
    if (f.request == request) {
      // Returns right after the launch: the update may publish a new state, while `d` and `f`
      // refer to the old one.
      launch(_updateDownloadFileProgress(r, f, fraction), "version file download progress");
      return;
    }
  }
}

// Checks a finished transfer against the checksum its request names. A match marks the file as
// verified and may complete the run; a mismatch or an unreadable file ends the run with a failure.
QCoro::Task<> ComposableVersionDownloadController::_handleCompletedDownload(Run r, FileDownloadRequest request) {
  if (r.stale() || !r.self->state().downloadingOrNull()) {
    version_download::log().finest("task " + request.toString() + " completed but was cancelled");
    co_return;
  }
  version_download::log().finer("task " + request.toString() + " completed");
  // Copied out of the state, because progress reports of other files can replace the state while
  // the checksum is computed.
  std::optional<DownloadingFile> file;
  for (const DownloadingFile& f : r.self->state().downloadingOrNull()->downloadingFiles) {
    if (f.request == request) {
      file = f;
      break;
    }
  }
  if (!file) co_return;
  QString checksum;
  try {
    checksum = co_await getBase64Checksum(QString::fromStdString(file->downloadFilePath));
  } catch (const std::exception& e) {
    // The failure is published first and the exception then goes on to the launched task; a
    // superseded run publishes nothing.
    if (!r.stale()) r.self->failRun(FileDownloadFailure::unknown(redactForLog(e.what())));
    throw;
  }
  if (r.stale()) {
    version_download::log().finest("task " + request.toString() + " completed but was cancelled");
    co_return;
  }
  if (checksum.toStdString() == request.checksum) {
    version_download::log().info(request.checksum + " - " + text::of(file->progress));
    // Its transfer is over and its file is the run's now: a stop of the run keeps it for a retry.
    std::erase_if(r.self->running_, [&](const Transfer& t) { return t.request == request; });
    co_await _updateDownloadFileProgress(r, *file, 1);
    co_return;
  }
  const std::string message = "Checksum mismatch for " + request.checksum + "!=" + checksum.toStdString() + " at " +
                              UrlHelpers::redactQuery(request.url);
  // The other transfers stop and the bad file goes; verified files stay for the retry.
  version_download::log().info("cancelling download " + std::to_string(r.id));
  // A copy, since the publications below replace the holder's state while `d` still reads the
  // version and the file list from this one.
  const ComposableVersionDownloadState before = r.self->state();
  r.self->runs_.supersede();
  r.self->_cancelDownload();
  r.self->publish(ComposableVersionDownloadState::notDownloaded());
  const auto* d = before.downloadingOrNull();
  r.self->publish(ComposableVersionDownloadState::downloading(d->data, -2, d->downloadingFiles,
                                                              FileDownloadFailure::checksumMismatch(message)));
  throw FileDownloadFailure::checksumMismatch(message);
}

void ComposableVersionDownloadController::handleFailedTransfer(Run r, FileDownloadRequest request,
                                                               FileDownloadFailure failure) {
  if (r.stale()) {
    version_download::log().finest("task " + request.toString() + " failed but was cancelled");
    return;
  }
  version_download::log().warning("task " + request.toString() + " failed: " + redactForLog(failure.message()));
  r.self->failRun(std::move(failure));
}

// Ends the run but keeps its version and file list in the state, so that a retry can pick up the
// verified files. Without a given progress the last overall value stays.
void ComposableVersionDownloadController::failRun(FileDownloadFailure failure, std::optional<double> progress) {
  const ComposableVersionDownloadState before = state();
  // Superseded before the transfers are cancelled, so a report set off by the cancelling finds its
  // run stale and can't publish a second failure.
  runs_.supersede();
  _cancelDownload();
  const auto* d = before.downloadingOrNull();
  // Without a download in the state there is no list to attach the failure to; the run is stopped
  // all the same.
  if (!d) return;
  publish(ComposableVersionDownloadState::downloading(d->data, progress.value_or(d->progress), d->downloadingFiles,
                                                      std::move(failure)));
}

// Sets one file's progress and recomputes the mean: with files at 1 and 0.2, raising the second to
// 0.6 gives 0.8. When no file is short of 1 any more, the run goes on to move them.
QCoro::Task<> ComposableVersionDownloadController::_updateDownloadFileProgress(Run r, DownloadingFile file,
                                                                               double progress) {
  const auto* d = r.self->state().downloadingOrNull();
  if (r.stale() || !d) co_return;
  // Works on a copy and publishes it as a new state, so the list inside the current state is not
  // changed in place.
  std::vector<DownloadingFile> files = d->downloadingFiles;
  double sum = 0;
  for (DownloadingFile& f : files) {
    if (f.request == file.request) f.progress = progress;
    sum += f.progress;
  }
  const double overall = files.empty() ? 0.0 : sum / static_cast<double>(files.size());
  if (!version_download::allVerified(files)) {
    r.self->publish(
        ComposableVersionDownloadState::downloading(d->data, overall, std::move(files), d->downloadFailure));
    co_return;
  }
  co_await completeRun(r, std::move(files));
}

// Called once all files of the run are verified. The moves start only now, so a run that fails
// earlier adds none of its downloads to the dependencies folder.
QCoro::Task<> ComposableVersionDownloadController::completeRun(Run r, std::vector<DownloadingFile> files) {
  version_download::log().info("download " + version_download::cvName(r.id) + " complete");
  std::vector<version_download::Move> moves;
  for (const DownloadingFile& f : files) moves.push_back({f.downloadFilePath, f.filePath});
  // No more reports of this run: its transfers are done and their files are about to move.
  r.self->running_.clear();
  const std::string deps = r.container->read(depsPathProvider).toStdString();
  // Moving can take long, for instance when the folders lie on different drives, so it runs on a
  // worker thread while the loop goes on.
  const std::string moveError =
      co_await QtConcurrent::run(version_download::moveVerifiedIntoDeps, std::move(moves), deps);
  // Asked before the result is looked at: a run cancelled during the move publishes neither a
  // failure nor a hand-over.
  if (r.stale()) co_return;
  if (!moveError.empty()) {
    r.self->failRun(FileDownloadFailure::unknown(moveError));
    throw FileSystemError(moveError);
  }
  co_await r.container->read(delayProvider)->wait(std::chrono::milliseconds(20));
  if (r.stale()) co_return;
  co_await handOver(r);
}

// Lets the version's holder take over the downloaded files and, if that succeeds, resets this
// holder. The container and the id are copied first, because the reset may end the holder that `r`
// points to.
QCoro::Task<> ComposableVersionDownloadController::handOver(Run r) {
  state::Container* container = r.container;
  const std::int64_t id = r.id;
  {
    // Kept while it unpacks, so that the hand-over ends on the holder it began on.
    state::Subscription keep = container->keepHeld(composableVersionStateControllerProvider(id));
    ComposableVersionStateController& version = container->notifier(composableVersionStateControllerProvider(id));
    try {
      co_await version.onDownloaded();
    } catch (const std::exception& e) {
      if (!r.stale()) {
        // Publishes the failure before rethrowing, so the state stays `downloading` with a failure
        // and the user's next attempt counts as a retry.
        r.self->failRun(FileDownloadFailure::unknown("Exception: " + redactForLog(e.what())));
      }
      throw;
    }
  }
  if (r.stale()) co_return;
  // Starts afresh: the next read builds a new holder in its first state.
  container->invalidate(composableVersionDownloadStateControllerProvider(id));
}

void ComposableVersionDownloadController::cancelDownload() {
  version_download::log().info("cancelling download " + std::to_string(id_));
  // A failed download still counts as downloading and can be cancelled; in any other state the
  // call raises and changes nothing.
  if (!state().downloadingOrNull()) throw std::runtime_error("unhandled " + state().logText());
  // The run is superseded before its transfers stop, for the same reason as in failRun. The
  // verified files have to be read from the state before the last line replaces it.
  runs_.supersede();
  _cancelDownload();
  // What the run verified goes too: nothing is left to retry.
  version_download::removeFiles(version_download::verifiedOf(state(), false));
  publish(ComposableVersionDownloadState::notDownloaded());
}

void ComposableVersionDownloadController::_cancelDownload() {
  // The list is swapped out first, so a callback that runs inside cancel() can't change the vector
  // being walked, and a nested call finds nothing left to cancel.
  std::vector<Transfer> running;
  running.swap(running_);
  for (const Transfer& t : running) t.handle->cancel();
}

// KeepAlive lets a download go on while nothing listens to its holder; a completed hand-over
// resets it explicitly.
const state::NotifierFamily<ComposableVersionDownloadController, std::int64_t>
    composableVersionDownloadStateControllerProvider("composableVersionDownloadStateControllerProvider",
                                                     state::Lifetime::KeepAlive);

}  // namespace vorlane
