/*
 * Makes render records in the service's JSON form and puts them where a render holder can find
 * them: in the fake cloud, in the local database or, for preview images, on disk. The same JSON
 * can be served and cached, so a test decides how the two copies differ by the update and expiry
 * times it passes. The fixture builds on the shared cached-holder fixture, which supplies the
 * database and container used here. After a holder has run, its state is reduced to one word
 * naming where the shown copy came from, which tests compare directly.
 */
#pragma once

// Render holders against the fake cloud over real HTTP, cached in a real SQLite file, with time
// on a manual clock. The fake cloud holds the renders the tests give it.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/directories/network_image_cache_provider.h"
#include "app/state/renders/render_state_controller.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/logging.h"
#include "tests/support/account_fixture.h"
#include "tests/support/cached_holders.h"
#include "tests/support/run_task.h"

namespace vorlane::test {

inline const QString kRenderDetail = QStringLiteral("/render-api/v2/renders/detail/");
inline const QString kRenderDetailWs = QStringLiteral("/render-api/v2/renders/detail-ws/");
inline constexpr std::int64_t kVideoRender = 8101;
inline constexpr std::int64_t kStillRender = 8102;
inline const Instant kRenderUpdatedAt = Instant::parseIso("2026-03-02T10:00:00.000Z");
// Fourteen hours after the default update time, which leaves room to put the clock on either side
// of the expiry without going back before the update.
inline const Instant kUrlsExpire = Instant::parseIso("2026-03-03T00:00:00.000Z");

// The file name appears in both the path and the signature, so each artifact has an address of its
// own, and a test can search the logs for the signature text.
inline Json renderArtifactJson(const std::string& file, const char* typeKey, Instant expire) {
  return Json{{"download_url", "https://cdn.vorlane.example/renders/" + file + "?Signature=sig-" + file},
              {"download_expire", expire.toIso()},
              {"checksum", "1B2M2Y8AsgTpgAmY7PhCfg=="},
              {"artifact_type", {{"type_key", typeKey}}}};
}

// A render of the seeded video take (frames 0 to 119), or a still of the seeded still take, as
// the service sends it.
inline Json renderJson(std::int64_t id, bool video, Instant updatedAt = kRenderUpdatedAt,
                       Instant expire = kUrlsExpire) {
  // A video carries its file and a stream playlist, a still carries two image sizes. That
  // difference matters to the refresh rules: a still can be shown from images on disk, a video
  // depends on its stream address.
  Json artifacts = Json::array();
  if (video) {
    artifacts.push_back(renderArtifactJson("r" + std::to_string(id) + "_video.mp4", "VideoRenderArtifactType", expire));
    artifacts.push_back(
        renderArtifactJson("r" + std::to_string(id) + "_hls_hq.m3u8", "HlsHqRenderArtifactType", expire));
  } else {
    artifacts.push_back(
        renderArtifactJson("r" + std::to_string(id) + "_1k.jpg", "BeautyPass1KRenderArtifactType", expire));
    artifacts.push_back(
        renderArtifactJson("r" + std::to_string(id) + "_full.jpg", "BeautyPassOptimizedRenderArtifactType", expire));
  }
  // The frame range includes both ends, so 0 to 119 is 120 frames. Take id and sequence number
  // change with the kind, so that each record belongs to its own take.
  return Json{
      {"id", id},
      {"uid", "rd_" + std::to_string(id)},
      {"content_version", 1},
      {"render_type", video ? Json{{"render_type_key", "VideoRenderType"}, {"frame_start", 0}, {"frame_end", 119}}
                            : Json{{"render_type_key", "StillRenderType"}, {"frame_index", 0}}},
      {"status", {{"status_type", "DefaultRenderStatus"}, {"message", nullptr}}},
      {"created_at", "2026-03-02T09:00:00.000Z"},
      {"updated_at", updatedAt.toIso()},
      {"take_id", video ? 7002 : 7001},
      {"artifacts", artifacts},
      {"thumbnail_id", nullptr},
      {"scene_name", "Courtyard at Dusk"},
      {"renderer_settings",
       {{"render_resolution", "RenderResolution1080"}, {"render_frame_file_format", "PngRenderBatchFrameFormatType"}}},
      {"flow_consumed", 3},
      {"composable_version_content_version", 1},
      {"take_sequence_number", video ? 3 : 10},
      {"take_name", nullptr},
      {"composable_version_id", 3101},
      {"aspect_ratio_as_fraction", 0.5625}};
}

// Both records are on the cloud before a test body runs, so a REST fetch of either id succeeds
// unless the test sets a fault.
struct RenderHolders : CachedHolders<RenderStateController, RenderState> {
  RenderHolders() : CachedHolders(renderStateControllerProvider, renderWorkProvider) {
    serve({renderJson(kVideoRender, true), renderJson(kStillRender, false)});
  }

  void serve(const std::vector<Json>& records) { serveRecords("renders", records); }
  std::optional<RenderWrapper> cached(std::int64_t id) { return db().renderWrappers().get(id); }
  // Stores a copy as a REST fetch would (a complete copy stored at `storedAt`) or as a partial
  // update would (no store time).
  void putCache(const Json& data, std::optional<Instant> storedAt) {
    const Render render = Render::fromJson(data);
    // With a store time, the record's own updatedAt is passed along as well; without one, that
    // argument is empty and the time is only a default Instant. The raw JSON goes in beside the
    // parsed record.
    RenderStateController::writeToCache(render, db(), storedAt ? std::optional(render.updatedAt) : std::nullopt, &data,
                                        storedAt.value_or(Instant()));
  }
  // Where the image cache keeps an artifact's image of one kind.
  QString imageFile(const Json& artifact, const char* kind) {
    // The path is asked of the container's own image cache, so it is the one the holder would look
    // at. The key is made from the whole address, signature included, and the kind.
    const std::shared_ptr<NetworkImageCache> cache = c->read(networkImageCacheProvider);
    return cache->diskFileOf(cache->cacheKeyOf(QString::fromStdString(artifact["download_url"].get<std::string>()),
                                               QString::fromLatin1(kind)));
  }
  // The bytes are no real image; the file only has to exist. A failed ASSERT_TRUE leaves this
  // helper but not the calling test.
  void putImage(const QString& file) {
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("jpeg");
  }
};

// Expects a state that is either not synced or synced; the second is dereferenced without a check.
inline std::string renderSource(const RenderState& s) {
  if (const auto* n = s.as<render_state::NotSynced>()) return n->error ? "failed" : "notSynced";
  return s.as<render_state::Synced>()->loadSource.match(
      [](const LoadSourceNetwork&) { return std::string("network"); },
      [](const LoadSourceCache&) { return std::string("cache"); },
      [](const LoadSourceWebsocketDeltaUpdate&) { return std::string("delta"); },
      [](const LoadSourceWebsocketFullUpdate&) { return std::string("full"); });
}

}  // namespace vorlane::test
