#pragma once

// One holder per composable version id: the cached copy first, a refresh when the copy is old, the
// list shows it newer, or a download address of a missing file has expired, and the live updates
// of the event stream unless they are older than the cached copy. Every applied live update is
// reported to the connected Blender add-ons. The long steps run on a version (commands,
// extraction, and the saves of composable_version_save_controller.h) publish busy states, which
// loads and live updates leave in place.
//
// All version holders share four queues (load: 1 at once, 25 ms after each, a load holding it
// until its decision is made; REST fetch: 1, newest first, 50 ms; push request: 4, 20 ms;
// updates: 1, applied at once) and one set of the ids being fetched. Queued work runs to its end
// after its holder is gone: the cache is still written and reports still sent, only the
// publishing is skipped.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QCoro/QCoroTask>
#include <QString>

#include "app/data_models/common/load_behaviour.h"
#include "app/data_models/composables/composable.h"
#include "app/data_models/composables/composable_version.h"
#include "app/data_models/composables/splat/splat.h"
#include "app/state/common/cached_record.h"
#include "app/state/composables/composable_version_state.h"
#include "app/state/container.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/json.h"

namespace vorlane {

// The version kind's queues and the ids being fetched, kept for the run.
extern const state::Provider<std::shared_ptr<cached::RecordWork>> composableVersionWorkProvider;

// The check after a load, fetch or full update that downloads or unpacks a version the user
// has downloaded before; given the synced value just published. By default the holder's own
// `_checkForAutoDownloadAndExtraction`; tests replace it.
using ComposableVersionAutoDownloadCheck =
    std::function<QCoro::Task<>(state::Container& container, std::int64_t versionId, cv_state::Synced synced)>;
extern const state::Provider<ComposableVersionAutoDownloadCheck> composableVersionAutoDownloadCheckProvider;

// Whether a version's files are in the dependencies folder and unpacked in a scene folder.
struct ComposableVersionFiles {
  bool downloaded = false;
  bool extracted = false;
};

class ComposableVersionStateController;

// The version kind of the cached-record pattern: every shown copy carries its file checks, a load
// holds its queue until decided, busy steps are left alone (live updates that come meanwhile are
// kept for their end), and applied updates go to the add-ons and the download check.
struct ComposableVersionKind {
  using Record = ComposableVersion;
  using Wrapper = ComposableVersionWrapper;
  using State = ComposableVersionState;
  using Fresh = cv_state::Synced;
  using Task = cached::RecordTask<ComposableVersionKind>;

  static constexpr std::string_view kLoggerName = "composable_version_state_controller";
  static constexpr std::string_view kPrefix = "cv-";
  static constexpr std::string_view kRecordName = "composable version";
  static constexpr std::string_view kCacheParseName = "composable";
  static constexpr std::optional<Duration> kPartialUpdateWait = std::nullopt;
  static constexpr bool kLoadHoldsQueue = true;
  static constexpr bool kSyncedSkipsCacheFeed = true;
  static constexpr bool kWastedFetchNamed = true;

  static const state::Provider<std::shared_ptr<cached::RecordWork>>& work() { return composableVersionWorkProvider; }
  static cache::CacheCollection<ComposableVersionWrapper>& collection(LocalCacheDatabase& db);
  static ComposableVersionWrapper wrap(const ComposableVersion& v);
  static Instant updatedAt(const ComposableVersion& v) { return v.updatedAt; }
  static ComposableVersion parse(const Json& json) { return ComposableVersion::fromJson(json); }
  static Json toJson(const ComposableVersion& v) { return v.toJson(); }
  static QCoro::Task<ComposableVersion> fetch(state::Container& container, std::int64_t id);
  static QCoro::Task<> requestPush(state::Container& container, std::int64_t id);

  static ComposableVersionState initialState() { return ComposableVersionState::notSynced(); }
  static std::optional<cached::SyncedView<ComposableVersion>> synced(const ComposableVersionState& s);
  static ComposableVersionState withFailure(const ComposableVersionState&, std::string message, Instant now) {
    return ComposableVersionState::notSynced(CVSyncError{std::move(message), now});
  }

  static QCoro::Task<cv_state::Synced> fresh(state::Container& container, ComposableVersion version, LoadSource source,
                                             Instant now);
  static void publishFresh(cached::CachedRecordController<ComposableVersionKind>& holder, const cv_state::Synced& fresh,
                           cached::Publication why);
  static bool loads(const ComposableVersionState& s) { return s.is<cv_state::NotSynced>(); }
  static bool refreshPushes(const LoadBehaviour& b) { return !b.is<LoadBehaviourNetworkFirstWebsocketEager>(); }
  // A missing file whose address has expired cannot be downloaded from this copy.
  static QCoro::Task<bool> extraNeedsRefresh(state::Container& container, std::int64_t id, ComposableVersion data,
                                             Instant now);
  static cv_state::Synced freshOf(const ComposableVersionState& s) { return *s.syncedOrNull(); }
  static void whenCurrent(state::Container& container, std::int64_t id, const cv_state::Synced& shown);
  static QCoro::Task<> afterFetch(Task t, cv_state::Synced fetched, bool autoDownload);
  static QCoro::Task<> afterLiveUpdate(Task t, cv_state::Synced fresh, cached::Publication why);
  static const ComposableVersion* shown(const ComposableVersionState& s) { return s.data(); }
};

// Compiled once, in the holder's own file, not in every file that includes this one.
extern template class cached::CachedRecordController<ComposableVersionKind>;
extern template struct cached::RecordTask<ComposableVersionKind>;

class ComposableVersionStateController : public cached::CachedRecordController<ComposableVersionKind> {
 public:
  using CachedRecordController::CachedRecordController;

  // The commands on this version (composable_version_commands.h); a conversion marks the
  // composable through its own holder.
  QCoro::Task<ComposableVersion> retryComposableVersion(ComposableVersion shown);
  QCoro::Task<ComposableVersion> cancelComposableVersion(ComposableVersion shown);
  QCoro::Task<ComposableVersion> convertStandardScene();
  QCoro::Task<Splat> generateSplat(std::string versionUid);
  QCoro::Task<Splat> regenerateSplat(std::string versionUid, bool rerender = false);

  // Scene files (composable_version_files.cpp): the hand-over of a finished download; checks that
  // the version's files are all in the dependencies folder, then unpacks the scene. A holder not
  // loaded yet loads its version first.
  QCoro::Task<> onDownloaded();
  // Rebuilds the scene archive and unpacks it into the version's scene folder; failures are
  // recorded as the extracting failure and passed on.
  QCoro::Task<> extract();
  // Rebuilds the final archive from the source and the deltas and moves it to `finalPath` once its
  // MD5 is `finalChecksum` (Base64). An existing file there is left alone when this fails.
  static QCoro::Task<> compactVersion(state::Container& container, std::string finalChecksum, QString finalPath,
                                      ComposableVersion version);
  static QString getBlendFinalDepPath(const std::string& checksum, const QString& depsFolder);
  // The check after a load, fetch or full update: unpacks a downloaded version, downloads one the
  // user has downloaded before. Installed as composableVersionAutoDownloadCheckProvider's function.
  static QCoro::Task<> _checkForAutoDownloadAndExtraction(state::Container& container, std::int64_t versionId,
                                                          cv_state::Synced synced);
  static bool _downloadAvailable(const ComposableVersion& version);
  static QCoro::Task<> _extractBlenderSceneFolder(QString sceneFolder, QString finalPath);
  static QCoro::Task<> _extractTar(QString archive, QString sceneFolder);

  // For the long steps on the version, its commands and saves included.
  // A synced value of the version as loaded now: load time now, the file checks answered, not
  // built locally, no failure. It reads the container only before its first suspension; the caller
  // checks its guard once it ends.
  static QCoro::Task<cv_state::Synced> freshSynced(state::Container& container, ComposableVersion version,
                                                   LoadSource loadSource);
  static QCoro::Task<ComposableVersionFiles> checkFiles(state::Container& container, ComposableVersion version);
  void publish(ComposableVersionState next);
  // The synced value a step ends on: when a live update came while the step ran, its record, source,
  // time and file flags replace those of `result` (the step's own flag and failure stay).
  cv_state::Synced endOfStep(cv_state::Synced result);

 protected:
  // While it lives it refetches after a stream gap, and starts again after a clear of the
  // dependency folder.
  ComposableVersionState build() override;

 private:
  friend struct ComposableVersionKind;
  // A live update that came during a long step; the step ends on it.
  std::optional<cv_state::Synced> liveDuringStep_;
};

extern const state::NotifierFamily<ComposableVersionStateController, std::int64_t>
    composableVersionStateControllerProvider;

}  // namespace vorlane
