/*
 * Supplies the render-specific steps that the shared cached-record code reaches through
 * RenderKind, and the requests that create new renders. Fetching and asking for a push read the
 * REST client from the container, while the creating methods are static and take the client and
 * the database as arguments, so they need no holder. Both of them build a JSON body and meet in
 * create, which sends it, parses the reply and writes the new render to the cache.
 */
#include "app/state/renders/render_state_controller.h"

#include <QFileInfo>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "app/state/directories/network_image_cache_provider.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/storage/deps_folder_generation.h"

namespace vorlane {

// Kept alive because its queues and fetching set span the holders of all render ids; a second
// instance would not know what the first one is already fetching.
const state::Provider<std::shared_ptr<cached::RecordWork>> renderWorkProvider(
    "renderWorkProvider",
    [](state::Ref& ref) { return std::make_shared<cached::RecordWork>("render", ref.read(delayProvider)); },
    state::Lifetime::KeepAlive);

namespace render_state_controller {
namespace {

Logger& holderLog() { return Logger::get(RenderKind::kLoggerName); }

}  // namespace
}  // namespace render_state_controller

RenderState RenderStateController::build() {
  // The value is not used; watching it is what ties this build to the folder's generation.
  ref().watch(depsFolderGenerationProvider);
  return CachedRecordController::build();
}

// Copies the plain columns. statusType is not set here but in deriveFrom, so a wrapper straight
// from this method holds no real status yet.
RenderWrapper RenderKind::wrap(const Render& r) {
  RenderWrapper w{};
  w.id = r.id;
  w.uid = r.uid;
  w.contentVersion = r.contentVersion;
  w.takeId = r.takeId;
  w.composableVersionId = r.composableVersionId;
  w.thumbnailId = r.thumbnailId;
  w.createdAt = r.createdAt;
  w.updatedAt = r.updatedAt;
  return w;
}

QCoro::Task<Render> RenderKind::fetch(state::Container& container, std::int64_t id) {
  // The local shared_ptr lives in the coroutine frame and keeps the client alive while the request
  // is suspended.
  std::shared_ptr<RenderApiClient> api = container.read(renderApiClientProvider);
  const Json reply = co_await api->getRenderV2(id);
  co_return Render::fromJson(reply);
}

// The reply is dropped, so a caller learns just that the request finished or, by exception, that
// it failed.
QCoro::Task<> RenderKind::requestPush(state::Container& container, std::int64_t id) {
  std::shared_ptr<RenderApiClient> api = container.read(renderApiClientProvider);
  (void)co_await api->getRenderWsV2(id);
}

QCoro::Task<bool> RenderKind::extraNeedsRefresh(state::Container& container, std::int64_t id, Render render,
                                                Instant now) {
  std::vector<RenderArtifact> images;
  // Both getters may return the same artifact; it is then kept once, which spares a second round
  // of disk checks.
  for (const std::optional<RenderArtifact>& a : {render.stillPreviewArtifact(), render.imageViewArtifact()}) {
    if (a && std::find(images.begin(), images.end(), *a) == images.end()) images.push_back(*a);
  }
  const std::string name = "r-" + std::to_string(id);
  if (!images.empty()) {
    // Where the image cache keeps its copies, so a preview on disk is not fetched again.
    const std::shared_ptr<NetworkImageCache> cache = container.read(networkImageCacheProvider);
    for (const RenderArtifact& image : images) {
      // The image cache keys its files by address and kind, so an image has two possible copies
      // and one missing copy is enough to go on to the expiry test.
      for (const char* kind : {"render_thumbnail", "render_square"}) {
        const QString file =
            cache->diskFileOf(cache->cacheKeyOf(QString::fromStdString(image.downloadUrl), QString::fromLatin1(kind)));
        // Both conditions are needed. With an address that expires at 12:00 and now at 12:05, a
        // missing file asks for a refresh and an existing one does not. At exactly 12:00 the
        // address still counts as valid.
        if (!QFileInfo::exists(file) && image.downloadExpire < now) {
          render_state_controller::holderLog().finer(name + " " + file.toStdString() + " does not exist");
          co_return true;
        }
      }
    }
  }
  // The stream has no disk check, so expiry alone decides. A render without a stream artifact
  // skips this step.
  if (const std::optional<RenderArtifact> stream = render.streamArtifact(); stream && stream->downloadExpire < now) {
    render_state_controller::holderLog().finer(name + " " + stream->artifactType.toString() + " needs refreshing");
    co_return true;
  }
  co_return false;
}

// The view holds pointers into the given state, so it must not outlive that state or be used after
// the state changes.
std::optional<cached::SyncedView<Render>> RenderKind::synced(const RenderState& s) {
  const auto* synced = s.as<render_state::Synced>();
  if (!synced) return std::nullopt;
  return cached::SyncedView<Render>{&synced->data, &synced->loadSource, synced->loadTime};
}

QCoro::Task<> RenderStateController::fetchLatestData() {
  try {
    (void)co_await CachedRecordController::fetchLatestData();
  } catch (const ApiException&) {
    // Already the holder's state.
  }
}

// Parameters are taken by value because the coroutine suspends and references could dangle by the
// time it resumes. frame_end is an index, not a count: lastFrameIndex 99 asks for frames 0 to 99.
QCoro::Task<Render> RenderStateController::createVideoRender(std::int64_t takeId, std::int64_t composableVersionId,
                                                             std::int64_t lastFrameIndex,
                                                             RendererResolutionKey resolution,
                                                             RendererFrameFileFormat format,
                                                             std::shared_ptr<LocalCacheDatabase> db,
                                                             std::shared_ptr<RenderApiClient> api, Instant now) {
  Json body = Json::object();
  body["take_id"] = takeId;
  body["composable_version_id"] = composableVersionId;
  body["frame_start"] = 0;
  body["frame_end"] = lastFrameIndex;
  body["render_resolution"] = RendererResolutionKey::rendererResolutionKeyToString(resolution);
  body["render_frame_file_format"] = RendererFrameFileFormat::rendererFrameFileFormatToString(format);
  Render render = co_await create(true, std::move(body), takeId, std::move(db), std::move(api), now);
  co_return render;
}

// Sends the same body as a video request but without frame_end, and the false flag makes create
// choose the still endpoint.
QCoro::Task<Render> RenderStateController::createStillRender(std::int64_t takeId, std::int64_t composableVersionId,
                                                             RendererResolutionKey resolution,
                                                             RendererFrameFileFormat format,
                                                             std::shared_ptr<LocalCacheDatabase> db,
                                                             std::shared_ptr<RenderApiClient> api, Instant now) {
  Json body = Json::object();
  body["take_id"] = takeId;
  body["composable_version_id"] = composableVersionId;
  body["frame_start"] = 0;
  body["render_resolution"] = RendererResolutionKey::rendererResolutionKeyToString(resolution);
  body["render_frame_file_format"] = RendererFrameFileFormat::rendererFrameFileFormatToString(format);
  Render render = co_await create(false, std::move(body), takeId, std::move(db), std::move(api), now);
  co_return render;
}

// Gathers a failed request and an unparsable reply into one std::runtime_error that carries the
// text, so callers cannot tell an ApiException apart by type.
QCoro::Task<Render> RenderStateController::create(bool video, Json body, std::int64_t takeId,
                                                  std::shared_ptr<LocalCacheDatabase> db,
                                                  std::shared_ptr<RenderApiClient> api, Instant now) {
  std::string failure;
  std::optional<Render> created;
  try {
    Json reply;
    if (video) {
      reply = co_await api->createVideoRenderV2(std::move(body));
    } else {
      reply = co_await api->createStillRenderV2(std::move(body));
    }
    created = Render::fromJson(reply);
  } catch (const ApiException& e) {
    failure = e.toString();
  } catch (...) {
    failure = cached::failureText(std::current_exception());
  }
  // The empty optional marks the failure, not the text, which could itself be empty.
  if (!created) throw std::runtime_error(failure);
  if (video) log().finer("done creating render for t-" + std::to_string(takeId));
  // Runs outside the try block, so a cache error reaches the caller unchanged although the service
  // has already created the render. Passing updatedAt stores the reply as a complete copy, and the
  // null rawMap means the render's own JSON is stored.
  writeToCache(*created, *db, created->updatedAt, nullptr, now);
  co_return Render(*created);
}

// These match the extern template declarations in the header; without them the other users of the
// header would fail to link.
template class cached::CachedRecordController<RenderKind>;
template struct cached::RecordTask<RenderKind>;

const state::NotifierFamily<RenderStateController, std::int64_t> renderStateControllerProvider(
    "renderStateControllerProvider");

}  // namespace vorlane
