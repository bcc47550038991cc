#pragma once

// One holder per server record id, of any record kind: it shows the cached copy at once, decides
// from the copy's age and from what the calling list knows whether to refresh it, fetches it over
// REST or asks the service to push it on the event stream, applies the stream's full and partial
// updates unless they are older than the cached copy, and writes the server JSON back.
//
// A kind is a traits struct:
//
//   struct ComposableKind {
//     using Record = Composable;  using Wrapper = ComposableWrapper;  using State = ComposableState;
//     static constexpr std::string_view kLoggerName = "composable_state_controller";
//     static constexpr std::string_view kPrefix = "c-";          // of ids in log lines
//     static constexpr std::string_view kRecordName = "composable";
//     static constexpr std::optional<Duration> kPartialUpdateWait = std::chrono::milliseconds(10);
//     static constexpr bool kLoadHoldsQueue = false;             // a load task waits for its path
//     static const state::Provider<std::shared_ptr<cached::RecordWork>>& work();
//     static cache::CacheCollection<Wrapper>& collection(LocalCacheDatabase&);
//     static Wrapper wrap(const Record&);                        // id and index fields
//     static Instant updatedAt(const Record&);
//     static Record parse(const Json&);  static Json toJson(const Record&);
//     static QCoro::Task<Record> fetch(state::Container&, std::int64_t id);
//     static QCoro::Task<> requestPush(state::Container&, std::int64_t id);
//     // The state, read and made from the state current at that moment.
//     static State initialState();
//     static std::optional<cached::SyncedView<Record>> synced(const State&);
//     static State withSynced(const State& current, Record, LoadSource, Instant now);
//     static State withMerged(const State& current, Record merged, Instant now);
//     static State withFailure(const State& current, std::string message, Instant now);
//   };
//
// A kind may add to the pattern (the version kind does; each hook is optional):
//
//     using Fresh = ...;   // the synced value made of a record, a source and a time
//     static QCoro::Task<Fresh> fresh(state::Container&, Record, LoadSource, Instant now);
//     static void publishFresh(CachedRecordController<Kind>&, const Fresh&, cached::Publication);
//     static bool loads(const State&);                     // false: the load roads leave it alone
//     static constexpr bool kSyncedSkipsCacheFeed = true;  // a synced load from a cached list stops
//     static bool refreshPushes(const LoadBehaviour&);     // a refresh of a cached copy asks a push
//     static QCoro::Task<bool> extraNeedsRefresh(state::Container&, std::int64_t id, Record, Instant now);
//     static Fresh freshOf(const State&);                  // of a synced state
//     static void whenCurrent(state::Container&, std::int64_t id, const Fresh&);  // a load kept it
//     static QCoro::Task<> afterFetch(RecordTask<Kind>, Fresh, bool autoDownload);
//     static QCoro::Task<> afterLiveUpdate(RecordTask<Kind>, Fresh, cached::Publication);
//     static const Record* shown(const State&);            // what getData answers at once
//     static void deriveFrom(Wrapper&, const Record&);     // a cache write's derived columns
//     static constexpr std::string_view kCacheParseName;   // "Failed to parse cached <it> data"
//     static constexpr bool kWastedFetchNamed = true;      // "wasted fetch for <prefix><id>"
//     static constexpr std::string_view kUnknownErrorText;  // a failed fetch's text without a reply
//     static constexpr bool kFullUpdateComparesCache = false;  // full updates always apply
//     static constexpr std::string_view kPeekUpdatedAtText;  // "peekUpdatedAt=" in the refresh line
//     static constexpr bool kLogsEagerSkip = false;         // no line for a skipped eager push
//     static std::string alreadyFetchingText(std::int64_t id, bool ws);  // the refused fetch's line
//     static constexpr bool kDeltaLogsKeyNames = true;      // a partial update logs its keys only
//     static constexpr bool kCacheWriteNamesUid = true;     // "cache-write <prefix><uid>"
//     static constexpr bool kQueuedFetchRaisesApiFailure = false;  // a queued fetch's ApiException ends it
//     static State withNotFound(const State& current, std::string message, Instant now);  // a 404
//
// A record the service answers 404 for is an answer, not a fault: it is published as the holder's
// failure (`withNotFound` where the kind tells it apart) and a queued fetch ends there, whatever
// `kQueuedFetchRaisesApiFailure` says; a caller that waits still gets the exception.
//
// Queued tasks hold what they need and run to their end after their holder is gone: the cache is
// still written, only the publishing is skipped.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include <QCoro/QCoroTask>

#include "app/data_models/common/backend_error_message.h"
#include "app/data_models/common/load_behaviour.h"
#include "app/data_models/common/load_source.h"
#include "app/rest/api_exception.h"
#include "app/state/await_async.h"
#include "app/state/container.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/async.h"
#include "app/utils/deep_merge.h"
#include "app/utils/instant.h"
#include "app/utils/json.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"
#include "app/utils/work_queue.h"

namespace vorlane::cached {

// At most this long since its last server update, a record is too fresh to refresh (a record
// dated in the future too).
inline constexpr Duration kFreshFor = std::chrono::microseconds(5'000'000);
// A cached copy stored longer ago than this, or without a store time, counts as stale.
inline constexpr Duration kCacheMaxAge = std::chrono::seconds(120);

inline constexpr char kUnknownError[] = "An unknown error occured";

// The queues and the ids being fetched of one record kind, shared by every id of the kind and
// kept for the run.
struct RecordWork {
  // `withPushQueue` false: the kind asks for no pushes, its refreshes go to the REST queue.
  RecordWork(const std::string& kind, const std::shared_ptr<Delay>& delay, bool withPushQueue = true);
  WorkQueue load;                      // oldest first, 1 at once, 25 ms after each
  WorkQueue fetch;                     // newest first, 1 at once, 50 ms after each
  std::unique_ptr<WorkQueue> fetchWs;  // oldest first, 4 at once, 20 ms after each
  WorkQueue update;                    // oldest first, 1 at once, no pause
  std::set<std::int64_t> fetching;     // ids with a fetch or push request queued or running
  int loadsUnderWay = 0;               // loads started by `load` and not yet ended: the queue paces only starts

  // A holder refused because its id is being fetched for another instance of the holder (one
  // rebuilt meanwhile) would wait on an answer nobody publishes: its fetch runs once that one ends.
  void startFetch(std::int64_t id, std::weak_ptr<void> holder);
  void refuseFetch(std::int64_t id, const std::weak_ptr<void>& holder, std::function<void()> fetchAgain);
  void endFetch(std::int64_t id);

 private:
  std::map<std::int64_t, std::weak_ptr<void>> fetchingFor_;
  std::map<std::int64_t, std::function<void()>> fetchAgain_;
};

// Counts one load in its work's `loadsUnderWay` for as long as it lives (unless the work is gone).
class LoadUnderWay {
 public:
  explicit LoadUnderWay(std::weak_ptr<RecordWork> work) : work_(std::move(work)) {
    if (auto w = work_.lock()) ++w->loadsUnderWay;
  }
  LoadUnderWay(LoadUnderWay&& other) noexcept : work_(std::move(other.work_)) { other.work_.reset(); }
  LoadUnderWay& operator=(LoadUnderWay&&) = delete;
  ~LoadUnderWay() {
    if (auto w = work_.lock()) --w->loadsUnderWay;
  }

 private:
  std::weak_ptr<RecordWork> work_;
};

template <typename Record>
struct SyncedView {
  const Record* data;
  const LoadSource* loadSource;
  Instant loadTime;
};

// Why a synced value is published.
enum class Publication {
  cache,       // a load's cached copy, or a cached copy newer than a fetched one
  fetch,       // a REST fetch
  fullUpdate,  // the event stream's full update
  merged,      // the event stream's partial update merged into the cached copy
};

// A synced value as the plain pattern makes it.
template <typename Record>
struct Fresh {
  Record data;
  LoadSource loadSource;
  Instant loadTime;
};

template <typename Kind>
class CachedRecordController;

// What queued work needs. `self` may be touched only while `alive` has not expired, `container`
// only while `work` has not (the container keeps it for the run).
template <typename Kind>
struct RecordTask {
  CachedRecordController<Kind>* self;
  state::WorkGuard alive;
  std::weak_ptr<RecordWork> work;
  state::Container* container;
  std::int64_t id;
  bool gone() const { return work.expired(); }
  bool mounted() const;
  Instant now() const { return container->read(clockProvider)->now(); }
};

namespace detail {
template <typename Kind>
struct FreshOf {
  using type = Fresh<typename Kind::Record>;
};
template <typename Kind>
requires requires { typename Kind::Fresh; }
struct FreshOf<Kind> {
  using type = typename Kind::Fresh;
};
}  // namespace detail

// "websockets", "networkFirstWebsocketEager", "cacheFirstNetworkFallback".
std::string behaviourKind(const LoadBehaviour& behaviour);
// Whole milliseconds since `since`, for the timing lines.
std::string msSince(std::chrono::steady_clock::time_point since);
// Whole seconds of a duration.
std::string wholeSeconds(Duration d);
// What a caught failure says, for a log line: its message, redacted.
std::string failureText(std::exception_ptr error);

template <typename Kind>
class CachedRecordController : public state::StateHolder<typename Kind::State> {
 public:
  using Record = typename Kind::Record;
  using Wrapper = typename Kind::Wrapper;
  using State = typename Kind::State;
  using FreshValue = typename detail::FreshOf<Kind>::type;

  explicit CachedRecordController(std::int64_t id) : id_(id) {}
  std::int64_t id() const { return id_; }

  // Queues the load and returns at once; `autoDownload` goes to the REST fetch it may queue.
  void load(LoadBehaviour behaviour, bool autoDownload = false);

  // The shown data, else the cached copy (whose parse failure is raised), else a REST fetch.
  QCoro::Task<Record> getData();
  // Fetches over REST, publishes and caches the record.
  QCoro::Task<Record> fetchLatestData(bool autoDownload = false);
  // Asks the service to push the record on the event stream.
  QCoro::Task<> fetchLatestDataWs();

  // The event stream's updates: each queued on the update queue; returns at once.
  void fullUpdate(Record record);
  void deltaUpdate(Json resultDiff);

  // Stores one record as a whole: `rawMap` (the merged JSON of a partial update) in place of the
  // record's own JSON; with `fullUpdatedAt`, that and `now` as the time of a complete copy. Live
  // updates commit with the rest of their burst.
  static void writeToCache(const Record& record, LocalCacheDatabase& db, std::optional<Instant> fullUpdatedAt,
                           const Json* rawMap, Instant now,
                           LocalCacheDatabase::Commit commit = LocalCacheDatabase::Commit::now);

  // For a kind's hooks: the state setter of the holder.
  void setStateOf(State next) { this->setState(std::move(next)); }

 protected:
  State build() override { return Kind::initialState(); }

  using Task = RecordTask<Kind>;

  Task task() {
    state::Container* container = &this->ref().container();
    return Task{this, this->guard(), container->read(Kind::work()), container, id_};
  }

  static Logger& log() {
    static Logger& logger = Logger::get(Kind::kLoggerName);
    return logger;
  }
  static std::string name(std::int64_t id) { return std::string(Kind::kPrefix) + std::to_string(id); }

  // Publishes the state made from the current one, only while the holder is mounted.
  template <typename Make>
  static bool publish(const Task& t, Make&& make) {
    if (!t.mounted()) return false;
    t.self->setState(make(t.self->state()));
    return true;
  }

  static QCoro::Task<std::shared_ptr<LocalCacheDatabase>> database(Task t) {
    std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(*t.container, cacheDatabaseProvider);
    co_return db;
  }

 private:
  static QCoro::Task<FreshValue> makeFresh(Task t, Record record, LoadSource source) {
    if constexpr (requires { Kind::fresh(*t.container, std::move(record), std::move(source), t.now()); }) {
      FreshValue f = co_await Kind::fresh(*t.container, std::move(record), std::move(source), t.now());
      co_return f;
    } else {
      co_return FreshValue{std::move(record), std::move(source), t.now()};
    }
  }

  // Publishes a synced value, only while the holder is mounted; the kind may keep busy states.
  static bool publishFresh(const Task& t, const FreshValue& f, Publication why) {
    if (!t.mounted()) return false;
    if constexpr (requires { Kind::publishFresh(*t.self, f, why); }) {
      Kind::publishFresh(*t.self, f, why);
    } else if (why == Publication::merged) {
      t.self->setState(Kind::withMerged(t.self->state(), f.data, f.loadTime));
    } else {
      t.self->setState(Kind::withSynced(t.self->state(), f.data, f.loadSource, f.loadTime));
    }
    return true;
  }

  static bool loads(const State& s) {
    if constexpr (requires { Kind::loads(s); }) {
      return Kind::loads(s);
    } else {
      return true;
    }
  }

  static bool refreshPushes(const LoadBehaviour& b) {
    if constexpr (requires { Kind::refreshPushes(b); }) {
      return Kind::refreshPushes(b);
    } else {
      return b.is<LoadBehaviourWebsockets>();
    }
  }

  static constexpr bool syncedSkipsCacheFeed() {
    if constexpr (requires { Kind::kSyncedSkipsCacheFeed; }) {
      return Kind::kSyncedSkipsCacheFeed;
    } else {
      return false;
    }
  }

  static std::string_view cacheParseName() {
    if constexpr (requires { Kind::kCacheParseName; }) {
      return Kind::kCacheParseName;
    } else {
      return Kind::kRecordName;
    }
  }

  static std::string wastedFetchName(std::int64_t id) {
    if constexpr (requires { Kind::kWastedFetchNamed; }) {
      if (Kind::kWastedFetchNamed) return name(id);
    }
    return std::to_string(id);
  }

  static std::string unknownErrorText() {
    if constexpr (requires { Kind::kUnknownErrorText; }) {
      return std::string(Kind::kUnknownErrorText);
    } else {
      return kUnknownError;
    }
  }

  static constexpr bool fullUpdateComparesCache() {
    if constexpr (requires { Kind::kFullUpdateComparesCache; }) {
      return Kind::kFullUpdateComparesCache;
    } else {
      return true;
    }
  }

  static std::string peekUpdatedAtText() {
    if constexpr (requires { Kind::kPeekUpdatedAtText; }) {
      return std::string(Kind::kPeekUpdatedAtText);
    } else {
      return "peekUpdatedAt=";
    }
  }

  static constexpr bool logsEagerSkip() {
    if constexpr (requires { Kind::kLogsEagerSkip; }) {
      return Kind::kLogsEagerSkip;
    } else {
      return true;
    }
  }

  static std::string alreadyFetchingText(std::int64_t id, bool ws) {
    if constexpr (requires { Kind::alreadyFetchingText(id, ws); }) {
      return Kind::alreadyFetchingText(id, ws);
    } else {
      return name(id) + " already in fetch queue ws=" + (ws ? "true" : "false");
    }
  }

  // The partial update's line: its values may hold signed addresses.
  static std::string deltaLogText(std::int64_t id, const Json& diff) {
    if constexpr (requires { Kind::kDeltaLogsKeyNames; }) {
      if (Kind::kDeltaLogsKeyNames) {
        std::string keys;
        if (diff.is_object()) {
          for (auto it = diff.begin(); it != diff.end(); ++it) keys += (keys.empty() ? "" : ", ") + it.key();
        }
        return "deltaUpdate " + name(id) + " [" + keys + "]";
      }
    }
    return "deltaUpdate " + name(id) + " " + redactForLog(diff.dump());
  }

  static bool isNotFound(const ApiException& e) { return e.statusCode() == 404; }

  // The service's refusal as the holder's failure, with its user text.
  static void publishApiFailure(const Task& t, const ApiException& e) {
    const std::string text = getErrorMessage2(e.data());
    const Instant now = t.now();
    publish(t, [&](const State& current) {
      if constexpr (requires { Kind::withNotFound(current, text, now); }) {
        if (isNotFound(e)) return Kind::withNotFound(current, text, now);
      }
      return Kind::withFailure(current, text, now);
    });
  }

  static constexpr bool queuedFetchRaisesApiFailure() {
    if constexpr (requires { Kind::kQueuedFetchRaisesApiFailure; }) {
      return Kind::kQueuedFetchRaisesApiFailure;
    } else {
      return true;
    }
  }

  // A load found the shown copy current: the kind may act on it (the version kind starts its
  // download check); nobody waits for that.
  static void whenCurrent(const Task& t, const FreshValue& f) {
    if constexpr (requires { Kind::whenCurrent(*t.container, t.id, f); }) {
      if (!t.gone()) Kind::whenCurrent(*t.container, t.id, f);
    } else {
      (void)t;
      (void)f;
    }
  }
  static void whenCurrent(const Task& t, const State& current) {
    if constexpr (requires { Kind::freshOf(current); }) {
      whenCurrent(t, Kind::freshOf(current));
    } else {
      (void)t;
      (void)current;
    }
  }

  static QCoro::Task<> loadData(Task t, LoadBehaviour behaviour, bool autoDownload) {
    if (t.gone()) co_return;
    if (!t.mounted()) {
      log().warning(name(t.id) + " not mounted");
      co_return;
    }
    State current = t.self->state();
    if (Kind::synced(current)) {
      co_await syncedPath(t, behaviour, std::move(current), autoDownload);
      co_return;
    }
    if (!loads(current)) co_return;
    if constexpr (Kind::kLoadHoldsQueue) {
      co_await notSyncedPath(t, behaviour, autoDownload);
    } else {
      // The queue paces the starts of loads, not their ends.
      launch(notSyncedPathUnderWay(LoadUnderWay(t.work), t, behaviour, autoDownload), log().fullName());
    }
  }

  static QCoro::Task<> notSyncedPathUnderWay(LoadUnderWay, Task t, LoadBehaviour b, bool autoDownload) {
    co_await notSyncedPath(t, b, autoDownload);
  }

  static QCoro::Task<> notSyncedPath(Task t, LoadBehaviour b, bool autoDownload) {
    log().finest("notSynced " + name(t.id) + " loadBehaviour=" + behaviourKind(b));
    std::shared_ptr<LocalCacheDatabase> db = co_await database(t);
    if (t.gone()) co_return;
    const bool fromFeedCache = b.feedDataSource() == DataSource::Cache;
    const bool ws = b.is<LoadBehaviourWebsockets>();
    auto started = std::chrono::steady_clock::now();
    std::optional<Wrapper> cached = Kind::collection(*db).get(t.id);
    if (!cached) {
      if (fromFeedCache) co_return;
      log().finer(name(t.id) + " not found data in cache, fetching");
      queueFetch(t, ws, autoDownload);
      co_return;
    }
    log().finest("cache-load " + name(t.id) + " t=" + msSince(started) + "ms");
    bool corrupt = false;
    std::string corruption;
    try {
      started = std::chrono::steady_clock::now();
      Record record = Kind::parse(json::parse(cached->data, Record::kName));
      log().finest("cache_parse_deserialize " + name(t.id) + " t=" + msSince(started) + "ms");
      co_await decideFromCache(t, b, std::move(record), LoadSource::cache(cached->fullCacheStoredAt), autoDownload);
    } catch (...) {
      corrupt = true;
      corruption = failureText(std::current_exception());
    }
    if (!corrupt || t.gone()) co_return;
    log().severe("Failed to parse cached " + std::string(cacheParseName()) + " data: " + corruption);
    db->writeTxn([&] { Kind::collection(*db).deleteById(t.id); });
    if (fromFeedCache) {
      log().finest(name(t.id) + " corrupt cache, but waiting for network feed");
      co_return;
    }
    log().finer(name(t.id) + " corrupt cache, fetching");
    queueFetch(t, ws, autoDownload);
  }

  static QCoro::Task<> decideFromCache(Task t, LoadBehaviour b, Record record, LoadSource source, bool autoDownload) {
    const Instant now = t.now();
    const Duration age = now - Kind::updatedAt(record);
    if (b.feedDataSource() == DataSource::Cache || age <= kFreshFor) {
      const FreshValue f = co_await makeFresh(t, record, source);
      if (t.gone()) co_return;
      publishFresh(t, f, Publication::cache);
      if (b.feedDataSource() == DataSource::Cache) {
        log().finest(name(t.id) + " waiting for network feed to consider refresh");
      } else {
        log().finest(name(t.id) + " too fresh to consider refresh " + durationText(age) + ", using cache");
        whenCurrent(t, f);
      }
      co_return;
    }
    std::optional<FreshValue> shown;
    if (!b.skipCacheSet()) {
      shown = co_await makeFresh(t, record, source);
      if (t.gone()) co_return;
      publishFresh(t, *shown, Publication::cache);
    }
    const auto peek = b.peekUpdatedAt();
    const bool refresh = !peek || co_await needsRefresh(t, record, source, *peek, now);
    if (t.gone()) co_return;
    if (refresh) {
      log().finer(name(t.id) + " needs refresh");
      queueFetch(t, refreshPushes(b), autoDownload);
      co_return;
    }
    if (b.skipCacheSet()) {
      shown = co_await makeFresh(t, record, source);
      if (t.gone()) co_return;
      publishFresh(t, *shown, Publication::cache);
    }
    if (const auto* w = b.as<LoadBehaviourWebsockets>()) {
      if (w->alwaysRefresh) {
        log().finer(name(t.id) + " always refresh websockets");
        queueFetch(t, true, autoDownload);
      } else {
        whenCurrent(t, *shown);
      }
    } else if (b.is<LoadBehaviourNetworkFirstWebsocketEager>()) {
      log().finer(name(t.id) + " eager websocket load [cache]");
      queueFetch(t, true, autoDownload);
    }
  }

  static QCoro::Task<> syncedPath(Task t, LoadBehaviour b, State current, bool autoDownload) {
    log().finest("synced " + name(t.id) + " loadBehaviour=" + behaviourKind(b));
    if constexpr (syncedSkipsCacheFeed()) {
      if (b.feedDataSource() == DataSource::Cache) {
        log().finest(name(t.id) + " cache load, skipping...");
        co_return;
      }
    }
    const SyncedView<Record> view = *Kind::synced(current);
    const Instant now = t.now();
    const Duration age = now - Kind::updatedAt(*view.data);
    if (age <= kFreshFor) {
      log().finest(name(t.id) + " too fresh to consider refresh " + durationText(age));
      whenCurrent(t, current);
      co_return;
    }
    const auto peek = b.peekUpdatedAt();
    const bool refresh = !peek || co_await needsRefresh(t, *view.data, *view.loadSource, *peek, now);
    if (t.gone()) co_return;
    if (!refresh) {
      if (const auto* ws = b.as<LoadBehaviourWebsockets>()) {
        if (ws->alwaysRefresh) {
          log().finer(name(t.id) + " always refresh websockets");
          queueFetch(t, true, autoDownload);
        } else {
          whenCurrent(t, current);
        }
      } else if (const auto* eager = b.as<LoadBehaviourNetworkFirstWebsocketEager>()) {
        const LoadSource& source = *view.loadSource;
        const Duration sinceLoad = now - view.loadTime;
        if (!staleState(source, now) && sinceLoad <= eager->minTimeSinceLoad) {
          if constexpr (logsEagerSkip()) {
            log().finest(name(t.id) + " skipping eager websocket load, timeSinceLoad=" + durationText(sinceLoad) +
                         " loadSource" + source.toString());
          }
          whenCurrent(t, current);
          co_return;
        }
        log().finer(name(t.id) + " eager websocket load loadSource" + source.toString() + " timeSinceLoad=" +
                    wholeSeconds(sinceLoad) + " minTimeSinceLoad=" + wholeSeconds(eager->minTimeSinceLoad));
        queueFetch(t, true, autoDownload);
      }
      co_return;
    }
    log().finer(name(t.id) + " needs refresh");
    if (b.is<LoadBehaviourWebsockets>()) {
      queueFetch(t, true, autoDownload);
    } else if (b.is<LoadBehaviourNetworkFirstWebsocketEager>()) {
      queueFetch(t, false, autoDownload);
    }
  }

  // A state from a copy that may lack later changes: a partial copy from the cache, an old one,
  // or a partial update merged into the cache.
  static bool staleState(const LoadSource& source, Instant now) {
    if (const auto* c = source.as<LoadSourceCache>())
      return !c->cacheStoredAt || now - *c->cacheStoredAt > kCacheMaxAge;
    return source.is<LoadSourceWebsocketDeltaUpdate>();
  }

  static QCoro::Task<bool> needsRefresh(Task t, Record data, LoadSource source, Instant peekUpdatedAt, Instant now) {
    if (source.is<LoadSourceWebsocketDeltaUpdate>()) {
      log().finer(name(t.id) + " loadSource=" + source.toString());
      co_return true;
    }
    if (peekUpdatedAt > Kind::updatedAt(data)) {
      log().finer(name(t.id) + " " + peekUpdatedAtText() + peekUpdatedAt.toText() +
                  " > data.updatedAt=" + Kind::updatedAt(data).toText());
      co_return true;
    }
    if constexpr (requires { Kind::extraNeedsRefresh(*t.container, t.id, data, now); }) {
      if (t.gone()) co_return false;
      const bool extra = co_await Kind::extraNeedsRefresh(*t.container, t.id, std::move(data), now);
      co_return extra;
    } else {
      (void)now;
      co_return false;
    }
  }

  static void queueFetch(const Task& t, bool ws, bool autoDownload) {
    const std::shared_ptr<RecordWork> locked = t.work.lock();
    if (!locked) return;
    RecordWork& work = *locked;
    if (!t.mounted() || work.fetching.count(t.id)) {
      log().warning(alreadyFetchingText(t.id, ws));
      if (t.mounted()) {
        work.refuseFetch(t.id, t.self->aliveToken(), [t, ws, autoDownload] { queueFetch(t, ws, autoDownload); });
      }
      return;
    }
    work.startFetch(t.id, t.self->aliveToken());
    if (ws && work.fetchWs) {
      work.fetchWs->add([t] { return fetchWsQueued(t); });
    } else {
      work.fetch.add([t, autoDownload] { return fetchQueued(t, autoDownload); });
    }
  }

  // Whatever happens, the id leaves the fetching set. Only queued fetches hold it: a direct call
  // must not release the id of a queued one still under way.
  struct LeaveFetching {
    std::weak_ptr<RecordWork> work;
    std::int64_t id;
    ~LeaveFetching() {
      if (auto w = work.lock()) w->endFetch(id);
    }
  };

  static QCoro::Task<> fetchQueued(Task t, bool autoDownload) {
    LeaveFetching leave{t.work, t.id};
    // Already logged and published as the holder's failure.
    try {
      co_await fetchLatest(t, autoDownload);
    } catch (const ApiException& e) {
      if (queuedFetchRaisesApiFailure() && !isNotFound(e)) throw;
    }
  }
  static QCoro::Task<> fetchWsQueued(Task t) {
    LeaveFetching leave{t.work, t.id};
    co_await fetchWs(t);
  }

  static QCoro::Task<Record> fetchLatest(Task t, bool autoDownload) {
    log().finer("fetching latest data " + name(t.id));
    const auto started = std::chrono::steady_clock::now();
    std::optional<Record> fetched;
    try {
      Record record = co_await Kind::fetch(*t.container, t.id);
      fetched = std::move(record);
    } catch (const ApiException& e) {
      if (t.gone()) throw;
      if (isNotFound(e)) {
        log().warning(name(t.id) + " not found, response data: " + redactForLog(e.data() ? e.data()->dump() : "null"));
      } else {
        log().severe(name(t.id) +
                     " fetch failed, response data: " + redactForLog(e.data() ? e.data()->dump() : "null"));
      }
      publishApiFailure(t, e);
      throw;
    } catch (...) {
      if (t.gone()) throw;
      log().severe(name(t.id) + " fetch failed: " + failureText(std::current_exception()));
      const Instant now = t.now();
      publish(t, [&](const State& current) { return Kind::withFailure(current, unknownErrorText(), now); });
      throw;
    }
    log().finest("fetch " + name(t.id) + " t=" + msSince(started) + "ms");
    if (t.gone()) co_return Record(*fetched);
    std::shared_ptr<LocalCacheDatabase> db = co_await database(t);
    if (t.gone()) co_return Record(*fetched);
    // A reply that left the service before a live update we already applied must not undo it.
    if (const std::optional<Wrapper> cached = Kind::collection(*db).get(t.id);
        cached && cached->updatedAt > Kind::updatedAt(*fetched)) {
      log().warning(name(t.id) + " fetched copy is older than cache " + cached->updatedAt.toText() + " > " +
                    Kind::updatedAt(*fetched).toText());
      std::optional<Record> newer;
      try {
        newer = Kind::parse(json::parse(cached->data, Record::kName));
      } catch (...) {
      }
      if (newer) {
        // A holder still waiting for this fetch shows the newer copy instead.
        if (t.mounted() && !Kind::synced(t.self->state())) {
          const FreshValue f = co_await makeFresh(t, *newer, LoadSource::cache(cached->fullCacheStoredAt));
          if (!t.gone() && !Kind::synced(t.self->state())) publishFresh(t, f, Publication::cache);
        }
        co_return Record(*newer);
      }
    }
    if (t.mounted()) {
      const FreshValue f = co_await makeFresh(t, *fetched, LoadSource::network());
      if (t.gone()) co_return Record(*fetched);
      if (publishFresh(t, f, Publication::fetch)) {
        if constexpr (requires { Kind::afterFetch(t, f, autoDownload); }) {
          co_await Kind::afterFetch(t, f, autoDownload);
          if (t.gone()) co_return Record(*fetched);
        }
      } else {
        log().finest("wasted fetch for " + wastedFetchName(t.id));
      }
    } else {
      log().finest("wasted fetch for " + wastedFetchName(t.id));
    }
    writeToCache(*fetched, *db, Kind::updatedAt(*fetched), nullptr, t.now());
    co_return Record(*fetched);
  }

  static QCoro::Task<> fetchWs(Task t) {
    log().finer("fetching latest data ws " + name(t.id));
    const auto started = std::chrono::steady_clock::now();
    try {
      co_await Kind::requestPush(*t.container, t.id);
    } catch (const ApiException& e) {
      if (t.gone()) co_return;
      log().severe(name(t.id) +
                   " push request failed, response data: " + redactForLog(e.data() ? e.data()->dump() : "null"));
      publishApiFailure(t, e);
      co_return;
    } catch (...) {
      if (t.gone()) throw;
      const std::string what = failureText(std::current_exception());
      log().shout(name(t.id) + " push request failed: " + what);
      const Instant now = t.now();
      publish(t, [&](const State& current) { return Kind::withFailure(current, unknownErrorText(), now); });
      throw std::runtime_error(what);
    }
    log().finest("fetch ws " + name(t.id) + " t=" + msSince(started) + "ms");
  }

  static QCoro::Task<Record> getDataOf(Task t) {
    if constexpr (requires { Kind::shown(t.self->state()); }) {
      if (const Record* shown = Kind::shown(t.self->state())) co_return Record(*shown);
    } else {
      if (const auto synced = Kind::synced(t.self->state())) co_return Record(*synced->data);
    }
    std::shared_ptr<LocalCacheDatabase> db = co_await database(t);
    auto started = std::chrono::steady_clock::now();
    std::optional<Wrapper> cached = Kind::collection(*db).get(t.id);
    if (!cached) co_return co_await fetchLatest(t, false);
    log().finest("cache-load " + name(t.id) + " t=" + msSince(started) + "ms");
    started = std::chrono::steady_clock::now();
    Record record = Kind::parse(json::parse(cached->data, Record::kName));
    log().finest("cache_parse_deserialize " + name(t.id) + " t=" + msSince(started) + "ms");
    co_return record;
  }

  static QCoro::Task<> afterLiveUpdate(Task t, FreshValue f, Publication why) {
    if constexpr (requires { Kind::afterLiveUpdate(t, f, why); }) {
      if (t.gone()) co_return;
      co_await Kind::afterLiveUpdate(t, std::move(f), why);
    } else {
      (void)t;
      (void)f;
      (void)why;
    }
  }

  static QCoro::Task<> applyFullUpdate(Task t, Record record) {
    const auto started = std::chrono::steady_clock::now();
    log().finer("fullUpdate " + name(t.id));
    if (t.gone()) co_return;
    std::shared_ptr<LocalCacheDatabase> db = co_await database(t);
    if (t.gone()) co_return;
    if constexpr (fullUpdateComparesCache()) {
      if (const std::optional<Wrapper> cached = Kind::collection(*db).get(t.id);
          cached && cached->updatedAt > Kind::updatedAt(record)) {
        log().warning(name(t.id) + " full update is older than cache " + cached->updatedAt.toText() + " > " +
                      Kind::updatedAt(record).toText());
        co_return;
      }
    }
    writeToCache(record, *db, Kind::updatedAt(record), nullptr, t.now(), LocalCacheDatabase::Commit::endOfTurn);
    const FreshValue f = co_await makeFresh(t, std::move(record), LoadSource::websocketFullUpdate());
    if (t.gone()) co_return;
    publishFresh(t, f, Publication::fullUpdate);
    co_await afterLiveUpdate(t, f, Publication::fullUpdate);
    log().finest("fullUpdate " + name(t.id) + " t=" + msSince(started) + "ms");
  }

  static QCoro::Task<> applyDeltaUpdate(Task t, Json diff) {
    const auto started = std::chrono::steady_clock::now();
    if (log().isLoggable(LogLevel::Finer)) log().finer(deltaLogText(t.id, diff));
    if constexpr (Kind::kPartialUpdateWait.has_value()) {
      if (t.gone()) co_return;
      co_await t.container->read(delayProvider)->wait(*Kind::kPartialUpdateWait);
    }
    if (t.gone()) co_return;
    std::shared_ptr<LocalCacheDatabase> db = co_await database(t);
    if (t.gone()) co_return;
    const std::optional<Wrapper> cached = Kind::collection(*db).get(t.id);
    if (!cached) {
      log().warning(std::string(Kind::kRecordName) + " wrapper not found " + name(t.id));
      co_return;
    }
    Json merged;
    std::optional<Record> record;
    try {
      merged = deepMerge(json::parse(cached->data, Record::kName), diff);
      record = Kind::parse(merged);
    } catch (...) {
      log().warning("failed to parse updatedMap: " + failureText(std::current_exception()));
      co_return;
    }
    if (Kind::updatedAt(*record) < cached->updatedAt) {
      log().warning(name(t.id) + " update (" + Kind::updatedAt(*record).toText() + ") is older than cache (" +
                    cached->updatedAt.toText() + ")");
      co_return;
    }
    writeToCache(*record, *db, std::nullopt, &merged, t.now(), LocalCacheDatabase::Commit::endOfTurn);
    const FreshValue f = co_await makeFresh(t, std::move(*record), LoadSource::websocketDeltaUpdate());
    if (t.gone()) co_return;
    publishFresh(t, f, Publication::merged);
    co_await afterLiveUpdate(t, f, Publication::merged);
    if (log().isLoggable(LogLevel::Finest)) log().finest("deltaUpdate " + name(t.id) + " t=" + msSince(started) + "ms");
  }

  std::int64_t id_;
};

// The entry points are defined outside the class: members defined in it are inline, which
// `extern template` does not keep from being instantiated (with the whole load and update
// machinery behind them) in every file that calls them.
template <typename Kind>
void CachedRecordController<Kind>::load(LoadBehaviour behaviour, bool autoDownload) {
  Task t = task();
  t.work.lock()->load.add([t, behaviour, autoDownload] { return loadData(t, behaviour, autoDownload); });
}

template <typename Kind>
QCoro::Task<typename Kind::Record> CachedRecordController<Kind>::getData() {
  return getDataOf(task());
}

template <typename Kind>
QCoro::Task<typename Kind::Record> CachedRecordController<Kind>::fetchLatestData(bool autoDownload) {
  return fetchLatest(task(), autoDownload);
}

template <typename Kind>
QCoro::Task<> CachedRecordController<Kind>::fetchLatestDataWs() {
  return fetchWs(task());
}

template <typename Kind>
void CachedRecordController<Kind>::fullUpdate(Record record) {
  Task t = task();
  t.work.lock()->update.add([t, record] { return applyFullUpdate(t, record); });
}

template <typename Kind>
void CachedRecordController<Kind>::deltaUpdate(Json resultDiff) {
  Task t = task();
  t.work.lock()->update.add([t, diff = std::move(resultDiff)] { return applyDeltaUpdate(t, diff); });
}

template <typename Kind>
void CachedRecordController<Kind>::writeToCache(const Record& record, LocalCacheDatabase& db,
                                                std::optional<Instant> fullUpdatedAt, const Json* rawMap, Instant now,
                                                LocalCacheDatabase::Commit commit) {
  const auto started = std::chrono::steady_clock::now();
  Wrapper w = Kind::wrap(record);
  w.data = rawMap ? rawMap->dump() : Kind::toJson(record).dump();
  w.fullUpdatedAt = std::nullopt;
  w.fullCacheStoredAt = std::nullopt;
  if (fullUpdatedAt) {
    w.fullUpdatedAt = fullUpdatedAt;
    w.fullCacheStoredAt = now;
  }
  if constexpr (requires { Kind::deriveFrom(w, record); }) {
    // `data` was written from `record` (or `record` read from it): no need to read it again.
    Kind::deriveFrom(w, record);
    db.writeTxn([&] { Kind::collection(db).putDerived(w); }, commit);
  } else {
    db.writeTxn([&] { Kind::collection(db).put(w); }, commit);
  }
  if (log().isLoggable(LogLevel::Finest)) {
    std::string named = name(w.id);
    if constexpr (requires { Kind::kCacheWriteNamesUid; }) {
      if (Kind::kCacheWriteNamesUid) named = std::string(Kind::kPrefix) + w.uid;
    }
    log().finest("cache-write " + named + " t=" + msSince(started) + "ms");
  }
}

template <typename Kind>
bool RecordTask<Kind>::mounted() const {
  return !gone() && !alive.expired() && self->mounted();
}

}  // namespace vorlane::cached
