#pragma once

// One holder per render id, on the cached-record pattern (cached_record.h), plus the requests for
// new still and video renders. A render's partial update waits 10 ms; a full update older than
// the cached copy is dropped.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QCoro/QCoroTask>

#include "app/data_models/renders/render.h"
#include "app/data_models/renders/renderer_settings.h"
#include "app/data_models/sse/record_updates.h"
#include "app/rest/render_api_client.h"
#include "app/state/common/cached_record.h"
#include "app/state/container.h"
#include "app/state/renders/models/render_state.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/storage/cache_database/wrappers/render_wrapper.h"

namespace vorlane {

// The render kind's queues and fetching set, shared by every render id.
extern const state::Provider<std::shared_ptr<cached::RecordWork>> renderWorkProvider;

struct RenderKind {
  using Record = Render;
  using Wrapper = RenderWrapper;
  using State = RenderState;

  static constexpr std::string_view kLoggerName = "render_state_controller";
  static constexpr std::string_view kPrefix = "r-";
  static constexpr std::string_view kRecordName = "render";
  static constexpr std::optional<Duration> kPartialUpdateWait = std::chrono::milliseconds(10);
  static constexpr bool kLoadHoldsQueue = false;
  static constexpr bool kWastedFetchNamed = true;
  static constexpr std::string_view kUnknownErrorText = "An unknown error occurred";
  static constexpr bool kDeltaLogsKeyNames = true;
  static constexpr bool kQueuedFetchRaisesApiFailure = false;
  static std::string alreadyFetchingText(std::int64_t, bool) { return "render already in fetch queue"; }

  static const state::Provider<std::shared_ptr<cached::RecordWork>>& work() { return renderWorkProvider; }
  static cache::CacheCollection<RenderWrapper>& collection(LocalCacheDatabase& db) { return db.renderWrappers(); }
  static RenderWrapper wrap(const Render& r);
  static void deriveFrom(RenderWrapper& w, const Render& r) { w.statusType = RenderWrapper::statusTypeOf(r.status); }
  static Instant updatedAt(const Render& r) { return r.updatedAt; }
  static Render parse(const Json& json) { return Render::fromJson(json); }
  static Json toJson(const Render& r) { return r.toJson(); }
  static QCoro::Task<Render> fetch(state::Container& container, std::int64_t id);
  static QCoro::Task<> requestPush(state::Container& container, std::int64_t id);
  // A fresh record is needed once a preview image is neither on disk nor still downloadable, or
  // once the stream's address has expired.
  static QCoro::Task<bool> extraNeedsRefresh(state::Container& container, std::int64_t id, Render render, Instant now);

  static RenderState initialState() { return RenderState::notSynced(); }
  static std::optional<cached::SyncedView<Render>> synced(const RenderState& s);
  static RenderState withSynced(const RenderState&, Render data, LoadSource source, Instant now) {
    return RenderState::synced(std::move(data), std::move(source), now);
  }
  // A merged copy is shown as one, whatever was shown before.
  static RenderState withMerged(const RenderState&, Render merged, Instant now) {
    return RenderState::synced(std::move(merged), LoadSource::websocketDeltaUpdate(), now);
  }
  static RenderState withFailure(const RenderState&, std::string message, Instant now) {
    return RenderState::notSynced(RenderFailure{std::move(message), now});
  }
};

// Compiled once, in the holder's own file, not in every file that includes this one.
extern template class cached::CachedRecordController<RenderKind>;
extern template struct cached::RecordTask<RenderKind>;

class RenderStateController : public cached::CachedRecordController<RenderKind> {
 public:
  using CachedRecordController::CachedRecordController;
  using CachedRecordController::deltaUpdate;
  using CachedRecordController::fullUpdate;

  void deltaUpdate(const RenderDeltaUpdate& update) { deltaUpdate(update.resultDiff); }

  // A service failure only becomes the holder's state; any other failure is raised.
  QCoro::Task<> fetchLatestData();

  // Stores one render: `rawMap` (a merged JSON) in place of the render's own JSON; with
  // `fullUpdatedAt` it counts as a complete copy stored now.
  static void writeToCache(const Render& render, LocalCacheDatabase& db, std::optional<Instant> fullUpdatedAt,
                           const Json* rawMap, Instant now) {
    CachedRecordController::writeToCache(render, db, fullUpdatedAt, rawMap, now);
  }

  // Ask the service for a new render of a take and cache the answer. Frames start at 0; a video
  // ends at `lastFrameIndex`. A failure is raised with its user text.
  static QCoro::Task<Render> createVideoRender(std::int64_t takeId, std::int64_t composableVersionId,
                                               std::int64_t lastFrameIndex, RendererResolutionKey resolution,
                                               RendererFrameFileFormat format, std::shared_ptr<LocalCacheDatabase> db,
                                               std::shared_ptr<RenderApiClient> api, Instant now);
  static QCoro::Task<Render> createStillRender(std::int64_t takeId, std::int64_t composableVersionId,
                                               RendererResolutionKey resolution, RendererFrameFileFormat format,
                                               std::shared_ptr<LocalCacheDatabase> db,
                                               std::shared_ptr<RenderApiClient> api, Instant now);

 protected:
  // Starts again after a clear of the dependency folder.
  RenderState build() override;

 private:
  static QCoro::Task<Render> create(bool video, Json body, std::int64_t takeId, std::shared_ptr<LocalCacheDatabase> db,
                                    std::shared_ptr<RenderApiClient> api, Instant now);
};

extern const state::NotifierFamily<RenderStateController, std::int64_t> renderStateControllerProvider;

}  // namespace vorlane
