#pragma once

// One holder per composable version id: the cached copy first, a refresh when the copy is old, the
// list shows it newer, or a download address of a missing file has expired, and the live updates
// of the event stream unless they are older than the cached copy. Every applied live update is
// reported to the connected Blender add-ons. The long steps run on a version (commands,
// extraction, scene upload) publish busy states, which loads and live updates leave in place.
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
#include "app/state/composable/cached_record.h"
#include "app/state/composable/composable_version_state.h"
#include "app/state/container.h"
#include "app/utils/json.h"

namespace vorlane {

class LocalCacheDatabase;

// The version kind's queues and the ids being fetched, kept for the run.
extern const state::Provider<std::shared_ptr<cached::RecordWork>> composableVersionWorkProvider;

// The check after a load, fetch or full update that downloads or unpacks a version the user
// has downloaded before; given the synced value just published. The scene-file steps fill it;
// by default it does nothing.
using ComposableVersionAutoDownloadCheck =
    std::function<QCoro::Task<>(state::Container& container, std::int64_t versionId, cv_state::Synced synced)>;
extern const state::Provider<ComposableVersionAutoDownloadCheck> composableVersionAutoDownloadCheckProvider;

// Whether a version's files are in the dependencies folder and unpacked in a scene folder.
struct ComposableVersionFiles {
  bool downloaded = false;
  bool extracted = false;
};

class ComposableVersionStateController : public state::StateHolder<ComposableVersionState> {
 public:
  explicit ComposableVersionStateController(std::int64_t id) : id_(id) {}
  std::int64_t id() const { return id_; }

  // Queues the load and returns at once; `autoDownload` goes to the REST fetch it may queue.
  void load(LoadBehaviour behaviour, bool autoDownload = false);
  // The version: the shown one, else the cached copy, else fetched over REST.
  QCoro::Task<ComposableVersion> getData();
  // Fetches the version over REST, publishes and caches it.
  QCoro::Task<ComposableVersion> fetchLatestData(bool autoDownload);
  // Asks the service to push the version on the event stream.
  QCoro::Task<> fetchLatestDataWs();
  // From the event stream: each queues its step and returns at once.
  void deltaUpdate(Json resultDiff);
  void fullUpdate(ComposableVersion version);

  // The commands on this version (composable_version_commands.h); a conversion marks the
  // composable through its own holder.
  QCoro::Task<ComposableVersion> retryComposableVersion(ComposableVersion shown);
  QCoro::Task<ComposableVersion> cancelComposableVersion(ComposableVersion shown);
  QCoro::Task<ComposableVersion> convertStandardScene();
  QCoro::Task<Splat> generateSplat(std::string versionUid);
  QCoro::Task<Splat> regenerateSplat(std::string versionUid, bool rerender = false);

  // Scene files (composable_version_files.cpp): the hand-over of a finished download; checks that
  // the version's files are all in the dependencies folder, then unpacks the scene.
  QCoro::Task<> onDownloaded();
  // A Blender scene saved by an add-on becomes the next content of `version`
  // (composable_version_save.cpp); failures end in the state, not in the caller. One save per
  // composable runs at a time: a save during a run waits, and the saves that wait coalesce into one.
  QCoro::Task<> updateBlendScene(std::string finalChecksum, Composable composable, ComposableVersion version);
  // The upload of a save's delta and the version update, ending on `synced` (the base version's,
  // prepared by the caller); answers the updated version, or records the failure and raises it.
  QCoro::Task<ComposableVersion> updateComposableVersion(cv_state::Synced synced, Composable composable,
                                                         std::string deltaChecksum, QString deltaPath,
                                                         std::string newFinalChecksum);
  // One progress report of that upload, eased into the `updating` state a tenth of the gap per frame.
  QCoro::Task<> smoothUploadProgress(double progress, ComposableVersion base);
  // Rebuilds the scene archive of `version` at `finalPath` from its source and deltas.
  QCoro::Task<> compactVersion(std::string finalChecksum, QString finalPath, ComposableVersion version);

  // One cache write: the raw merged object when given, else the record's own JSON; with a
  // full-update time, that and `now` as the store time.
  static void writeToCache(const ComposableVersion& version, LocalCacheDatabase& db, std::optional<Instant> fullUpdatedAt,
                           const Json* rawMap, Instant now);

  // For the long steps of the holder.
  // A synced value of the version as loaded now: load time now, the file checks answered, not
  // built locally, no failure.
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
  struct Task;
  Task task();
  static QCoro::Task<> loadData(Task t, LoadBehaviour behaviour, bool autoDownload);
  static QCoro::Task<> loadNotSynced(Task t, LoadBehaviour behaviour, bool autoDownload);
  static QCoro::Task<> loadSynced(Task t, cv_state::Synced current, LoadBehaviour behaviour, bool autoDownload);
  static QCoro::Task<bool> needsRefresh(Task t, ComposableVersion data, LoadSource loadSource, Instant peekUpdatedAt);
  static void queueFetch(const Task& t, bool autoDownload, bool ws);
  static QCoro::Task<ComposableVersion> fetchLatest(Task t, bool autoDownload);
  static QCoro::Task<> fetchLatestWs(Task t);
  static QCoro::Task<> applyFullUpdate(Task t, ComposableVersion version);
  static QCoro::Task<> applyDeltaUpdate(Task t, Json resultDiff);
  static void startAutoDownloadCheck(const Task& t, cv_state::Synced synced);
  static QCoro::Task<> reportToPlugin(Task t, std::int64_t composableId, cv_state::Synced synced);

  std::int64_t id_;
  // A live update that came during a long step; the step ends on it.
  std::optional<cv_state::Synced> liveDuringStep_;
};

inline const state::NotifierFamily<ComposableVersionStateController, std::int64_t>
    composableVersionStateControllerProvider("composableVersionStateControllerProvider");

}  // namespace vorlane
