/*
 * Fetches a render's artifact list, downloads the chosen files to temporary paths, verifies them
 * and places copies in the target folder. Each stage is a static coroutine started by the one
 * before: fetchRun ends in FetchDone, downloadArtifacts builds an Export from it, exportRun starts
 * the transfers, their onDone callbacks launch verifyRun, and the check that completes the set
 * launches placeRun. The stages share the published state and `export_`. A suspended stage may
 * resume after a cancel, a failure or the holder's disposal, so after waiting it tests its guard
 * before touching `self`, and the export stages also ask downloading() whether their job still
 * counts.
 */
#include "app/state/batch_render_artifact_export_state/batch_export_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

#include "app/api/graphql/first_answer.h"
#include "app/api/repositories/take_repository.h"
#include "app/data_models/common/backend_error_message.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/file_downloader_provider.h"
#include "app/state/repositories/repository_providers.h"
#include "app/storage/file_into_place.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"
#include "app/utils/path_helpers.h"
#include "app/utils/text_form.h"
#include "gql/takes/batch_export_take.h"

namespace vorlane {

namespace batch_export {
namespace {

Logger& log() { return Logger::get("batch_export_controller"); }

constexpr auto kHold = std::chrono::milliseconds(500);

// A finished task, for the methods that are plain functions and have nothing to wait for.
QCoro::Task<> nothing() { co_return; }

// "beauty_pass.jpg" the first time, then "beauty_pass (2).jpg", "beauty_pass (3).jpg".
std::string distinctExportName(const std::string& name, std::map<std::string, int>& seen) {
  // The number goes before the last dot: a second "a.tar.gz" becomes "a.tar (2).gz", and a second
  // "README", having no dot, becomes "README (2)".
  const int n = ++seen[name];
  if (n == 1) return name;
  const auto dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  return stem + " (" + std::to_string(n) + ")" + ext;
}

// What a worker thread hands back to placeRun. Through the shared_ptr, copies of this result taken
// from the future refer to one and the same staged file.
struct StagedCopy {
  std::shared_ptr<StagedFile> staged;  // the hidden copy beside the target; none when the copy failed
  std::string error;
};

// Copies the verified file next to its target under a hidden name; the rename comes later, once
// every file has its copy.
StagedCopy stageExportCopy(const std::string& source, const std::string& target, const QString& temporaryList) {
  // Runs on a pool thread. A file system error comes back as text, so placeRun can collect the
  // results of all copies before it deals with a failed one.
  try {
    return {std::make_shared<StagedFile>(
                StagedFile::copyOf(QString::fromStdString(source), QString::fromStdString(target), temporaryList)),
            {}};
  } catch (const FileSystemError& e) {
    return {nullptr, "cannot copy to " + target + ": " + e.what()};
  }
}

}  // namespace
}  // namespace batch_export

// Replaces characters one for one, so the length stays: "../a:b" first becomes ".._a_b", then
// "___a_b". Dots after the leading run are kept, as in "v1.2", and an empty prefix stays empty.
std::string sanitizeExportPrefix(const std::string& prefix) {
  std::string out = prefix;
  for (char& ch : out) {
    // Where char is signed, the bytes of a non-ASCII UTF-8 character are negative and would pass
    // the `< 0x20` test; as unsigned values they are 0x80 or more and stay as they are.
    const auto u = static_cast<unsigned char>(ch);
    if (ch == '/' || ch == '\\' || ch == ':' || u < 0x20 || u == 0x7f) ch = '_';
  }
  // A leading dot would hide the file, and "." or ".." would name a folder.
  for (char& ch : out) {
    if (ch != '.') break;
    ch = '_';
  }
  return out;
}

// One export: what was chosen and how far each file got.
struct BatchExportController::Export {
  RenderArtifactSet chosen;
  std::vector<bool> verified;
  std::vector<std::shared_ptr<FileDownloadHandle>> handles;  // every transfer started so far
  bool ended = false;                                        // failed, cancelled or placed
};

const state::NotifierFamily<BatchExportController, BatchExportKey> batchExportStateProvider("batchExportStateProvider");

RenderArtifactBatchExportState BatchExportController::build() {
  // `ended` is set before the transfers are cancelled, so a callback that the cancelling sets off
  // finds the job closed.
  ref().onDispose([this] {
    // Nothing of a discarded export may keep running.
    if (export_) {
      export_->ended = true;
      stopTransfers(*export_);
    }
  });
  // A state must be in place before fetchArtifacts calls setState. That call happens during this
  // build, which is why `state_` is returned and not a fresh Uninitialized.
  state_ = batch_export_state::Uninitialized{};
  launch(fetchArtifacts(), "batch export fetch");
  return state_;
}

QCoro::Task<> BatchExportController::fetchArtifacts() {
  setState(batch_export_state::FetchingArtifacts{});
  return fetchRun(this, guard(), &ref().container());
}

// The services are read before the first suspension and held by shared_ptr, so the wait for the
// answer needs neither the container nor `self`.
QCoro::Task<> BatchExportController::fetchRun(BatchExportController* self, state::WorkGuard guard,
                                              state::Container* container) {
  std::shared_ptr<api::TakeRepository> repository = container->read(takeRepositoryProvider);
  std::shared_ptr<Clock> clock = container->read(clockProvider);
  std::shared_ptr<Delay> delay = container->read(delayProvider);
  const Instant start = clock->now();
  const std::vector<std::string> uids{self->renderUid_};
  // Each path through the try and its handlers fills this, so the single setState at the end can
  // dereference it.
  std::optional<RenderArtifactBatchExportState> outcome;
  try {
    api::ResponseStreamPtr stream = repository->batchExport(gql::GUidType::RenderUidType, uids);
    std::optional<api::GraphqlResponse> r = co_await api::firstAnswer(std::move(stream));
    // Thrown inside the try, so a stream without an answer ends in the general handler: it is
    // reported and shown as an unknown error.
    if (!r) throw std::runtime_error("the batch export query ended without an answer");
    auto data = r->dataAs<gql::GBatchExportTakeData>();
    if (!r->hasErrors() && data) {
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - start);
      batch_export::log().info("batch export fetch success");
      batch_export::log().info("batch export fetch success in " + std::to_string(elapsed.count()) + "ms");
      // The wait is the whole hold, not the remainder: an answer after 120 ms shows at about 620
      // ms, one that took 500 ms or longer shows without delay.
      if (elapsed < batch_export::kHold) co_await delay->wait(batch_export::kHold);
      RenderArtifactSet artifacts;
      for (const auto& entry : data->batchExportTake().artifacts()) {
        RenderArtifact artifact = RenderArtifact::fromGql(entry);
        // Equal artifacts are listed once, at the place of the first.
        if (std::find(artifacts.begin(), artifacts.end(), artifact) == artifacts.end())
          artifacts.push_back(std::move(artifact));
      }
      outcome = batch_export_state::FetchDone{std::move(artifacts)};
    } else {
      // The joined messages go to the log; the text for the user comes from getErrorMessage, with
      // a general sentence as its fallback.
      std::string errors;
      for (const auto& e : r->graphqlErrors.value_or(std::vector<api::GraphqlError>{})) errors += e.message + "; ";
      batch_export::log().severe("batch export link error: " + r->linkException.value_or("null") +
                                 " graphql errors: [" + errors + "]");
      outcome = batch_export_state::FetchFailed{RenderArtifactBatchExportFetchFailure::request(
          getErrorMessage(*r, "An unknown error occured during batch export."))};
    }
  } catch (const FeedTimeoutError&) {
    // A timeout is shown to the user but, unlike the errors below, not passed to reportUncaught.
    outcome = batch_export_state::FetchFailed{RenderArtifactBatchExportFetchFailure::request("A timeout occured")};
  } catch (...) {
    reportUncaught(std::current_exception(), "batch export fetch");
    outcome =
        batch_export_state::FetchFailed{RenderArtifactBatchExportFetchFailure::request("An unknown error occured.")};
  }
  if (guard.expired()) co_return;
  self->setState(std::move(*outcome));
}

QCoro::Task<> BatchExportController::downloadArtifacts(QString folder, std::vector<RenderArtifactType> selected,
                                                       std::string prefix) {
  // Acts just in FetchDone. In another state, such as Downloading or DownloadFailed, the call
  // returns a finished task and changes nothing.
  const auto* fetched = state().as<batch_export_state::FetchDone>();
  if (!fetched) return batch_export::nothing();
  auto job = std::make_shared<Export>();
  for (const RenderArtifact& a : fetched->renderArtifacts) {
    // The chosen files keep the order of the fetched list, whatever the order of `selected`.
    if (std::find(selected.begin(), selected.end(), a.artifactType) != selected.end()) job->chosen.push_back(a);
  }
  batch_export::log().info("downloading artifacts " + std::to_string(job->chosen.size()));
  if (job->chosen.empty()) {
    const FileDownloadFailure failure = FileDownloadFailure::downloadFailure("No files to download for batch export");
    batch_export::log().severe("download failure " + failure.toString());
    setState(batch_export_state::DownloadFailed{{}, failure});
    reportUncaught(std::make_exception_ptr(failure), "batch export");
    return batch_export::nothing();
  }
  const QDir dir(folder);
  const QString tmp = ref().read(tmpDirectoryProvider);
  const std::string safePrefix = sanitizeExportPrefix(prefix);
  std::map<std::string, int> seen;
  std::vector<DownloadingFile> entries;
  for (const RenderArtifact& a : job->chosen) {
    // Repeated names are counted before the prefix is added: with the prefix "shot:01", a second
    // "beauty_pass.jpg" becomes "shot_01-beauty_pass (2).jpg".
    const std::string name = safePrefix + "-" + batch_export::distinctExportName(a.filename(), seen);
    const QString target = dir.absoluteFilePath(QString::fromStdString(name));
    // The name is one path component: the target lies directly in the chosen folder.
    if (QFileInfo(target).absolutePath() != dir.absolutePath()) {
      const FileDownloadFailure failure = FileDownloadFailure::unknown("export name leaves the chosen folder: " + name);
      batch_export::log().severe("download failure " + failure.toString());
      setState(batch_export_state::DownloadFailed{job->chosen, failure});
      return batch_export::nothing();
    }
    // The temporary name is a random UUID, so files of the same name, or of two exports at once,
    // do not meet in the temporary folder.
    entries.push_back(
        DownloadingFile{a.downloadRequest(), 0, target.toStdString(),
                        QDir(tmp).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)).toStdString()});
  }
  // The flags and the downloading files share one index, which the transfer callbacks carry to
  // name their file.
  job->verified.assign(entries.size(), false);
  // Taken now because the next statement moves `entries` away.
  const std::size_t count = entries.size();
  setState(batch_export_state::Downloading{job->chosen, 0, std::move(entries), {}});
  batch_export::log().finer(renderUid_ + " download started... (count=" + std::to_string(count) + ")");
  // Must come before exportRun is called: downloading() accepts a job just when it is the one in
  // `export_`, and exportRun dereferences its result at once.
  export_ = job;
  return exportRun(this, guard(), std::move(job), ref().read(fileDownloaderProvider));
}

// The test that turns late callbacks away: null once the job has ended, was replaced by another or
// the state is no longer Downloading. The pointer leads into the current state, so callers copy
// from it before they call setState or wait.
const batch_export_state::Downloading* BatchExportController::downloading(const std::shared_ptr<Export>& job) const {
  if (!job || job != export_ || job->ended) return nullptr;
  return state().as<batch_export_state::Downloading>();
}

QCoro::Task<> BatchExportController::exportRun(BatchExportController* self, state::WorkGuard guard,
                                               std::shared_ptr<Export> job,
                                               std::shared_ptr<FileDownloader> downloader) {
  // Each handle is kept as its request goes out, so that the export's end stops the transfers whose
  // answer has not begun as well.
  std::vector<std::shared_ptr<FileDownloadHandle>> started;
  {
    // A QCoro task starts running when it is called, so this executes inside downloadArtifacts,
    // right after Downloading was published and `export_` set.
    const std::vector<DownloadingFile> entries = self->downloading(job)->downloadingFiles;
    const std::weak_ptr<Export> weakJob = job;
    const std::weak_ptr<void> alive = self->aliveToken();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      FileDownloadTask task;
      task.url = QUrl(QString::fromStdString(entries[i].request.url));
      task.destination = QString::fromStdString(entries[i].downloadFilePath);
      task.deleteOnCancel = true;
      // The job is captured weakly so that a transfer's callbacks do not keep it alive, and `self`
      // is a bare pointer used after the liveness test alone.
      task.onProgress = [self, alive, weakJob, i](qint64 received, qint64 total) {
        if (auto j = weakJob.lock(); j && !alive.expired()) self->onProgress(j, i, received, total);
      };
      task.onDone = [self, guard, weakJob, i] {
        if (auto j = weakJob.lock(); j && !guard.expired()) launch(verifyRun(self, guard, j, i), "batch export check");
      };
      task.onFailed = [self, alive, weakJob](FileDownloadFailure failure) {
        if (auto j = weakJob.lock(); j && !alive.expired()) self->fail(j, failure);
      };
      started.push_back(downloader->start(std::move(task)));
      job->handles.push_back(started.back());
    }
  }
  // The loop goes on after an error, so each handle is waited for, and the first message is the
  // one reported. All requests are already out, so waiting in turn does not make the transfers
  // sequential.
  std::optional<std::string> startError;
  for (const std::shared_ptr<FileDownloadHandle>& handle : started) {
    try {
      co_await handle->begun();
      // An answer that begins after the export ended is stopped at once.
      if (guard.expired() || job->ended) handle->cancel();
    } catch (const std::exception& e) {
      if (!startError) startError = e.what();
    }
  }
  if (guard.expired()) co_return;
  if (startError) {
    batch_export::log().severe("downloadFiles error " + *startError);
    // Does nothing if the export has ended meanwhile, for instance when a start error follows from
    // a cancel.
    self->fail(job, FileDownloadFailure::unknown("downloadFiles error " + *startError));
    co_return;
  }
  const auto* now = self->downloading(job);
  if (!now) {
    self->stopTransfers(*job);
    co_return;
  }
  // Copied afresh after the waits, so progress and checks that arrived in the meantime are kept
  // when the handles are added.
  batch_export_state::Downloading next = *now;
  next.downloadControllers = job->handles;
  self->setState(std::move(next));
}

void BatchExportController::onProgress(const std::shared_ptr<Export>& job, std::size_t index, qint64 received,
                                       qint64 total) {
  // A file that has passed its check stays at 1.0: a late report for it is dropped.
  const auto* now = downloading(job);
  // An unknown or empty length says nothing about progress.
  if (!now || total <= 0 || received <= 0 || job->verified[index]) return;
  batch_export_state::Downloading next = *now;
  // 300 of 400 bytes gives 0.75; more bytes than announced are capped at 1.0.
  next.downloadingFiles[index] =
      next.downloadingFiles[index].copyWith({.progress = std::min(1.0, double(received) / double(total))});
  // The plain mean over the files, not weighted by size: one at 0.5 and one at 1.0 give 0.75.
  double sum = 0;
  for (const DownloadingFile& f : next.downloadingFiles) sum += f.progress;
  next.progress = sum / double(next.downloadingFiles.size());
  setState(std::move(next));
}

QCoro::Task<> BatchExportController::verifyRun(BatchExportController* self, state::WorkGuard guard,
                                               std::shared_ptr<Export> job, std::size_t index) {
  const auto* now = self->downloading(job);
  if (!now) co_return;
  // A copy, since progress of other files replaces the state while the checksum is computed.
  const DownloadingFile entry = now->downloadingFiles[index];
  batch_export::log().finer(entry.request.checksum + std::string(getExtension(entry.request.fileType)) +
                            " | COMPLETED");
  QString path = QString::fromStdString(entry.downloadFilePath);
  QString actual;
  try {
    actual = co_await getBase64Checksum(std::move(path));
  } catch (const std::exception& e) {
    if (guard.expired()) co_return;
    batch_export::log().severe(std::string("unknown error ") + e.what());
    self->fail(job, FileDownloadFailure::unknown(e.what()));
    co_return;
  }
  if (guard.expired() || !self->downloading(job)) co_return;
  const std::string expected = entry.request.checksum;
  // The comparison is of the Base64 text, character by character, and one mismatch fails the whole
  // export.
  if (actual.toStdString() != expected) {
    const FileDownloadFailure failure =
        FileDownloadFailure::checksumMismatch("checksum mismatch " + expected + "!=" + actual.toStdString());
    self->fail(job, failure, "checksum mismatch " + expected + "!=" + actual.toStdString() + " for " + entry.filePath);
    co_return;
  }
  job->verified[index] = true;
  // Read again after the wait; building on the earlier `now` would undo what other files reported
  // since. Setting 1.0 also completes a file whose length was unknown or zero and so had no
  // progress.
  batch_export_state::Downloading next = *self->downloading(job);
  next.downloadingFiles[index] = next.downloadingFiles[index].copyWith({.progress = 1.0});
  self->setState(std::move(next));
  self->allFilesCheck(job);
}

// Runs after each passed check. With three files the first two calls publish the new mean and
// return; the one that finds no false flag left starts the placing.
void BatchExportController::allFilesCheck(const std::shared_ptr<Export>& job) {
  const auto* now = downloading(job);
  if (!now) return;
  double sum = 0;
  for (const DownloadingFile& f : now->downloadingFiles) sum += f.progress;
  const double overall = sum / double(now->downloadingFiles.size());
  batch_export::log().info("totalProgress=" + text::of(overall));
  batch_export_state::Downloading next = *now;
  next.progress = overall;
  setState(std::move(next));
  // Done means every file passed its check; a report of the whole length is no pass.
  if (std::find(job->verified.begin(), job->verified.end(), false) != job->verified.end()) return;
  batch_export::log().info(renderUid_ + " download completed (count=" + std::to_string(job->verified.size()) + ")");
  launch(placeRun(this, guard(), job), "batch export copy");
}

QCoro::Task<> BatchExportController::placeRun(BatchExportController* self, state::WorkGuard guard,
                                              std::shared_ptr<Export> job) {
  const std::vector<DownloadingFile> entries = self->downloading(job)->downloadingFiles;
  const QString temporaryList = self->ref().read(temporaryListDirectoryProvider);
  // All copies are queued on the thread pool before the first is waited for, so they can run side
  // by side.
  std::vector<QFuture<batch_export::StagedCopy>> copies;
  for (const DownloadingFile& e : entries) {
    batch_export::log().finer("renaming " + e.downloadFilePath + " to " + e.filePath);
    copies.push_back(QtConcurrent::run(batch_export::stageExportCopy, e.downloadFilePath, e.filePath, temporaryList));
  }
  std::vector<batch_export::StagedCopy> staged;
  // Collected in the order of `entries`, so staged[i] belongs to entries[i], on which the error
  // text of the rename loop relies.
  for (auto& copy : copies) staged.push_back(co_await copy);
  // The futures' watchers live in this frame: go on from a fresh turn.
  co_await nextLoopTurn();
  // Cancelled, failed or discarded meanwhile: the folder stays as it was (the copies go with
  // `staged`).
  if (guard.expired() || !self->downloading(job)) co_return;
  for (const batch_export::StagedCopy& c : staged) {
    if (!c.staged) {
      // Copied out first, because `c` refers into `staged`, which the next line empties. Clearing
      // before fail() removes the hidden copies before the failure is published.
      const std::string error = c.error;
      staged.clear();
      batch_export::log().severe("unknown error " + error);
      self->fail(job, FileDownloadFailure::unknown(error));
      co_return;
    }
  }
  // Every copy is in place beside its target: the renames replace the targets at once.
  for (std::size_t i = 0; i < staged.size(); ++i) {
    try {
      staged[i].staged->place();
    } catch (const FileSystemError& e) {
      const std::string error = "cannot move the copy to " + entries[i].filePath + ": " + e.what();
      staged.clear();
      batch_export::log().severe("unknown error " + error);
      self->fail(job, FileDownloadFailure::unknown(error));
      co_return;
    }
  }
  // Closes the job before the handles are cancelled, so a failure reported by a cancelled transfer
  // cannot turn the finished export into DownloadFailed.
  job->ended = true;
  self->stopTransfers(*job);  // the temporary files go with their transfers
  self->setState(batch_export_state::DownloadDone{job->chosen});
}

void BatchExportController::fail(const std::shared_ptr<Export>& job, const FileDownloadFailure& failure,
                                 std::string report) {
  if (!downloading(job)) return;
  // Set before setState and the cancelling, so that of several failing files the first decides the
  // outcome, and a call of fail() made from within either returns at once.
  job->ended = true;
  batch_export::log().severe("download failure " + failure.toString());
  setState(batch_export_state::DownloadFailed{job->chosen, failure});
  stopTransfers(*job);
  if (report.empty()) {
    reportUncaught(std::make_exception_ptr(failure), "batch export");
  } else {
    reportUncaught(std::make_exception_ptr(std::runtime_error(report)), "batch export");
  }
}

void BatchExportController::stopTransfers(Export& job) {
  std::vector<std::shared_ptr<FileDownloadHandle>> handles;
  // The list is emptied before the first cancel, so a callback that comes back here does not
  // disturb the loop, and a second call finds nothing to stop.
  handles.swap(job.handles);
  for (const auto& h : handles) h->cancel();
}

// Stages still waiting are not interrupted; they find the job ended when they resume. The state
// goes back to Uninitialized, so a new download needs fetchArtifacts first. In states other than
// these two the call just logs.
QCoro::Task<> BatchExportController::cancelDownload() {
  batch_export::log().info("cancelling download " + renderUid_ + " " + std::string(state().variantName()));
  if (state().is<batch_export_state::Downloading>()) {
    if (export_) {
      export_->ended = true;
      stopTransfers(*export_);
    }
    setState(batch_export_state::Uninitialized{});
  } else if (state().is<batch_export_state::FetchingArtifacts>()) {
    setState(batch_export_state::Uninitialized{});
  }
  return batch_export::nothing();
}

}  // namespace vorlane
