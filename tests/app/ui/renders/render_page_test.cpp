// The render page on the scene page's navigator, against the fake cloud's
// seeded renders over real HTTP: signed stills and the short video with its HLS
// segments, played by the run's libmpv players drawing into the page offscreen.

#include <gtest/gtest.h>

#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QTouchEvent>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/mpv_media_player.h"
#include "app/state/platform/media_player_provider.h"
#include "app/state/renders/render_state_controller.h"
#include "app/state/video_controller/video_controller_manager.h"
#include "app/ui/common/images/network_image_view.h"
#include "tests/app/ui/scene_detail/scene_page_fixture.h"
#include "tests/support/service_config_fixture.h"
#include "tools/fake_cloud/render_media.h"

using namespace vorlane;
using fake_cloud::Json;

namespace {

constexpr int kVideo = 9101;
constexpr int kStill = 9102;
constexpr int kOtherVideo = 9107;  // a copy of 9101 that streams the fake cloud's other video

// Starts and ends of a key's player so far, taken before the action a wait is about.
struct PlayMark {
  int starts = 0;
  int ends = 0;
};

struct RenderPageScreens : test::ScenePageFixture {
  std::unique_ptr<QQmlComponent> renderDetail;
  std::vector<std::string> keysSeen;  // the common key of every published scene-detail entry
  // How often each key's player went into playing: a three-second video can play to its end
  // between two looks of a wait on a loaded machine.
  std::map<std::string, int> starts;
  // How often each key's player reached its end: a video restarted while it plays (seek to its
  // start) gives no new start, only a later end.
  std::map<std::string, int> ends;
  state::Subscription players;

  RenderPageScreens() {
    initializeMpvLibrary();
    const ServiceConfig services = fakes::servicesAt(e.f.cloud->baseUrl());
    // The run's own players, silent.
    auto factory = std::make_shared<MpvMediaPlayerFactory>(MpvPlayerOptions{
        .allowUrl = [services](const QUrl& url) { return services.isAllowedServerUrl(url); }, .audioOutput = "null"});
    extraOverrides.push_back(
        state::overrideWithValue(mediaPlayerFactoryProvider, std::shared_ptr<MediaPlayerFactory>(factory)));
  }

  void SetUp() override {
    test::ScenePageFixture::SetUp();
    if (HasFatalFailure()) return;
    if (!e.f.cloud->storedFile(fake_cloud::render_media::kVideoKey))
      GTEST_SKIP() << "no render media (no ffmpeg at build time)";
    QString error;
    ASSERT_TRUE(e.f.cloud->seedRenderRecords(&error)) << error.toStdString();
    Json other = e.f.cloud->seededRender(kVideo);
    other["id"] = kOtherVideo;
    other["uid"] = "rnd_9107";
    for (Json& artifact : other["artifacts"]) {
      if (artifact["artifact_type"]["type_key"] == "HlsHqRenderArtifactType") {
        artifact["download_url"] =
            e.f.cloud->signedFolderUrl(fake_cloud::render_media::kHlsFolder, fake_cloud::render_media::kHlsMasterKey)
                .toStdString();
      }
    }
    e.f.cloud->putRender(other);
    players = e.c->listen(
        videoControllerManagerProvider, [this](const VideoControllerState& before, const VideoControllerState& next) {
          const auto it = next.controllers.find("scene-detail");
          if (it == next.controllers.end()) return;
          const VideoPlaybackState& now = it->second.state;
          keysSeen.push_back(now.commonKey);
          const auto was = before.controllers.find("scene-detail");
          const bool wasPlaying = was != before.controllers.end() && was->second.player == it->second.player &&
                                  was->second.state.initialized && was->second.state.playing;
          if (now.initialized && now.playing && !wasPlaying) ++starts[now.commonKey];
          const bool wasCompleted =
              was != before.controllers.end() && was->second.player == it->second.player && was->second.state.completed;
          if (now.completed && !wasCompleted) ++ends[now.commonKey];
        });
    renderDetail = std::make_unique<QQmlComponent>(view->engine());
    renderDetail->setData("import Vorlane.Renders\nRenderDetail {}\n", QUrl());
    ASSERT_TRUE(renderDetail->isReady()) << renderDetail->errorString().toStdString();
    QQmlEngine::setObjectOwnership(renderDetail.get(), QQmlEngine::CppOwnership);
    openScene(301);
  }
  void TearDown() override {
    players = {};
    renderDetail.reset();
    test::ScenePageFixture::TearDown();
  }

  static std::string artifactUrl(const Json& render, const std::string& kind) {
    for (const Json& a : render["artifacts"]) {
      if (a["artifact_type"]["type_key"] == kind) return a["download_url"].get<std::string>();
    }
    return {};
  }
  // Pushes the render page for a seeded render, as its card does; `ratio` in
  // place of its own.
  void openRender(int id, double ratio = 0) {
    const Json r = e.f.cloud->seededRender(id);
    ASSERT_TRUE(r.is_object()) << id;
    QJSEngine& js = *view->engine();
    QJSValue peek = js.newObject();
    peek.setProperty("id", id);
    peek.setProperty("uid", QString::fromStdString(r["uid"].get<std::string>()));
    peek.setProperty("updatedAt", js.toScriptValue(QDateTime::fromString(QString::fromStdString(r["updated_at"]),
                                                                         Qt::ISODateWithMs)));
    peek.setProperty("thumbnailUrl", QString::fromStdString(artifactUrl(r, "ThumbnailRenderArtifactType")));
    peek.setProperty("aspectRatio", ratio > 0 ? ratio : r["aspect_ratio_as_fraction"].get<double>());
    peek.setProperty("renderTypeKey", QString::fromStdString(r["render_type"]["render_type_key"].get<std::string>()));
    QJSValue props = js.newObject();
    props.setProperty("peek", peek);
    QJSValue tab = js.newQObject(scenesTab());
    const QJSValue pushed = tab.property("push").callWithInstance(tab, {js.newQObject(renderDetail.get()), props});
    ASSERT_FALSE(pushed.isError()) << pushed.toString().toStdString();
    settleNavigation();
  }
  void leaveRender() {
    click(find("renderDetailBack"));
    settleNavigation();
  }
  // Keeps a render's record loaded across a reopen, so the new page starts its video at once,
  // whichever of the two pages the navigator lets go of first: a page still waiting for the
  // service when the player's wait ends rightly gets a new player.
  state::Subscription keepRecord(int id) {
    return e.c->listen(renderStateControllerProvider(id), [](const RenderState&, const RenderState&) {});
  }
  const VideoController* entry() {
    const auto& controllers = e.c->read(videoControllerManagerProvider).controllers;
    const auto it = controllers.find("scene-detail");
    return it == controllers.end() ? nullptr : &it->second;
  }
  PlayMark mark(const std::string& key) { return {starts[key], ends[key]}; }
  // Moves the clock a round at a time until the key's player plays, or has started or played to
  // its end since `since`: on a loaded machine the 3 s video can start and reach its end before
  // the wait first looks.
  bool untilPlaying(const std::string& key, PlayMark since = {}) {
    return fakes::processEventsUntil([&] {
      e.f.pump(1);
      return playing(key) || starts[key] > since.starts || ends[key] > since.ends;
    });
  }
  // The entry as a failed wait reports it.
  std::string described() {
    const VideoController* c = entry();
    if (!c) return "no player";
    std::string text = "player of " + c->state.commonKey + (c->state.initialized ? ", initialized" : "") +
                       (c->state.playing ? ", playing" : "") + (c->state.buffering ? ", buffering" : "") +
                       (c->state.completed ? ", completed" : "") + (c->state.error ? ", failed" : "");
    if (c->player) {
      text +=
          ", buffered " +
          std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(c->player->bufferedDuration()).count()) +
          " ms, width " + (c->player->width() ? std::to_string(*c->player->width()) : std::string("none"));
    }
    return text;
  }
  bool playing(const std::string& key) {
    const VideoController* c = entry();
    return c && c->state.commonKey == key && c->state.initialized && c->state.playing;
  }
  bool shows(const QString& name) { return find(name) != nullptr; }
  QRectF boxRect() {
    QQuickItem* box = find("renderMediaBox");
    return box ? QRectF(box->mapToScene(QPointF(0, 0)), box->size()) : QRectF();
  }
  void wheel(QQuickItem* at, int dy) {
    const QPointF p = at->mapToScene(QPointF(at->width() / 2, at->height() / 2));
    QWheelEvent ev(p, view->mapToGlobal(p), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                   false);
    QCoreApplication::sendEvent(view.get(), &ev);
    pump(2);
  }
  double zoom() { return find("imageDisplayFull")->property("zoom").toDouble(); }
  // The window's pixels inside the media box: true when most are far from black
  // and grey, as the colour bars of a decoded frame are.
  bool colourfulInBox() {
    const QImage shot = view->grabWindow();
    const QRect box = boxRect().toRect().intersected(shot.rect());
    int colourful = 0, total = 0;
    for (int y = box.top() + 4; y < box.bottom() - 4; y += 8) {
      for (int x = box.left() + 4; x < box.right() - 4; x += 8) {
        const QColor c = shot.pixelColor(x, y);
        ++total;
        if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60) ++colourful;
      }
    }
    return total > 0 && colourful * 2 > total;
  }
};

TEST_F(RenderPageScreens, StillShowsItsThumbnailThenTheFullImageWithTheBadgeUntilLoaded) {
  const QString fullPath = QStringLiteral("/_storage/files/renders/9102/beauty_pass_optimized.jpg");
  // The full image is held until the thumbnail and the badge have been seen.
  e.f.cloud->holdNext(fullPath, 1);
  openRender(kStill);
  ASSERT_EQ(depth(), 3);
  ASSERT_TRUE(until([&] { return shows("renderTakeDisplay"); }));
  // The full image is on its way: the thumbnail under it, the badge in the
  // corner.
  ASSERT_TRUE(until([&] {
    QQuickItem* thumb = find("imageDisplayThumbnail");
    return thumb && thumb->property("status").toInt() == int(NetworkImageView::Status::Ready) &&
           e.f.cloud->heldCount() == 1 && shows("imageLoading");
  }));
  EXPECT_NE(find("imageDisplayFull")->property("status").toInt(), int(NetworkImageView::Status::Ready));
  // Then it arrives and the badge goes.
  ASSERT_EQ(e.f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(until(
      [&] { return find("imageDisplayFull")->property("status").toInt() == int(NetworkImageView::Status::Ready); }));
  ASSERT_TRUE(until([&] { return !shows("imageLoading"); }));
  EXPECT_GT(e.f.cloud->requestCount(fullPath), 0);
  EXPECT_TRUE(e.c->read(videoControllerManagerProvider).controllers.empty()) << "a still starts no player";
  shot("renderpage_still");

  // The wheel zooms from 1 to 3 and no further either way.
  QQuickItem* full = find("imageDisplayFull");
  for (int i = 0; i < 12; ++i) wheel(full, 120);
  EXPECT_DOUBLE_EQ(zoom(), 3);
  for (int i = 0; i < 12; ++i) wheel(full, -120);
  EXPECT_DOUBLE_EQ(zoom(), 1);
  // A pinch may push on to 3.5 and 0.7, and springs back to the limit when it
  // ends.
  QMetaObject::invokeMethod(full, "pinchTo", Q_ARG(QVariant, 5.0));
  EXPECT_DOUBLE_EQ(zoom(), 3.5);
  QMetaObject::invokeMethod(full, "endPinch");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return zoom() == 3; }));
  QMetaObject::invokeMethod(full, "pinchTo", Q_ARG(QVariant, 0.2));
  EXPECT_DOUBLE_EQ(zoom(), 0.7);
  QMetaObject::invokeMethod(full, "endPinch");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return zoom() == 1; }));

  leaveRender();
  EXPECT_EQ(depth(), 2);
}

// Two fingers spread on the still: the real pinch gesture reaches the same
// limits.
TEST_F(RenderPageScreens, APinchOnTheStillOverscrollsAndSpringsBack) {
  openRender(kStill);
  ASSERT_TRUE(until([&] {
    QQuickItem* full = find("imageDisplayFull");
    return full && full->property("status").toInt() == int(NetworkImageView::Status::Ready);
  }));
  const QRectF box = boxRect();
  const QPointF c = box.center();
  std::unique_ptr<QPointingDevice> screen(QTest::createTouchDevice());
  QTest::touchEvent(view.get(), screen.get())
      .press(0, (c - QPointF(20, 0)).toPoint())
      .press(1, (c + QPointF(20, 0)).toPoint());
  pump(2);
  double widest = 1;
  for (int step = 1; step <= 20; ++step) {
    const double half = 20 + step * 20;
    QTest::touchEvent(view.get(), screen.get())
        .move(0, (c - QPointF(half, 0)).toPoint())
        .move(1, (c + QPointF(half, 0)).toPoint());
    pump(1);
    widest = std::max(widest, zoom());
  }
  EXPECT_DOUBLE_EQ(widest, 3.5) << "a spread far past 3 stops at 3.5 while pinching";
  QTest::touchEvent(view.get(), screen.get())
      .release(0, (c - QPointF(420, 0)).toPoint())
      .release(1, (c + QPointF(420, 0)).toPoint());
  ASSERT_TRUE(fakes::processEventsUntil([&] { return zoom() == 3; }));
}

TEST_F(RenderPageScreens, TheMediaBoxKeepsTheRendersRatioCentredOnBlack) {
  struct Case {
    double ratio;
    QSizeF page;  // the page's own size, beside the window's navigation column
    QSizeF box;
  };
  openRender(kStill);
  QQuickItem* page = find("renderDetail");
  ASSERT_TRUE(page);
  const QPointF origin = page->mapToScene(QPointF(0, 0));
  leaveRender();
  for (const Case& t : std::vector<Case>{{2, {800, 600}, {800, 400}}, {0.5625, {1152, 720}, {405, 720}}}) {
    view->resize((QSizeF(origin.x(), origin.y()) + t.page).toSize());
    pump();
    openRender(kStill, t.ratio);
    ASSERT_TRUE(until([&] { return shows("renderTakeDisplay"); }));
    pump();
    const QRectF shown(origin, t.page);
    ASSERT_EQ(QRectF(find("renderDetail")->mapToScene(QPointF(0, 0)), find("renderDetail")->size()), shown);
    QRectF expected(QPointF(0, 0), t.box);
    expected.moveCenter(shown.center());
    // Centring lands on whole pixels.
    const QRectF box = boxRect();
    EXPECT_EQ(box.size(), expected.size()) << t.ratio;
    EXPECT_LE(std::abs(box.left() - expected.left()), 0.5) << t.ratio;
    EXPECT_LE(std::abs(box.top() - expected.top()), 0.5) << t.ratio;
    // Black beside the box, on the side it leaves free.
    const QImage shot = view->grabWindow();
    const QPointF outside = expected.left() - shown.left() > 10 ? QPointF(shown.left() + 5, shown.center().y())
                                                                : QPointF(shown.center().x(), shown.bottom() - 5);
    EXPECT_EQ(shot.pixelColor(outside.toPoint()), QColor(Qt::black)) << t.ratio;
    leaveRender();
  }
}

TEST_F(RenderPageScreens, AVideoOpenedBeforeItsRecordShowsTheThumbnailAndSpinnerThenPlays) {
  e.f.cloud->holdNext(QStringLiteral("/render-api/v2/renders/detail/9101"), 1);
  openRender(kVideo);
  ASSERT_TRUE(until([&] { return shows("renderLoadingDisplay"); }));
  ASSERT_TRUE(until([&] {
    QQuickItem* thumb = find("imageDisplayFull");
    return thumb && thumb->property("status").toInt() == int(NetworkImageView::Status::Ready) &&
           e.f.cloud->heldCount() == 1;
  }));
  EXPECT_TRUE(shows("renderLoadingDisplay"));
  EXPECT_TRUE(shows("renderVideoSpinner"));
  EXPECT_FALSE(entry()) << "no player before the render has loaded";
  shot("renderpage_loading", {.accepting = {"renderVideoSpinner"}});

  ASSERT_EQ(e.f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(until([&] { return shows("renderTakeDisplay"); }));
  EXPECT_TRUE(shows("renderVideoSpinner")) << "the spinner stays until the player has initialised";
  ASSERT_TRUE(untilPlaying("rnd_9101")) << described();
  EXPECT_GT(e.f.cloud->requestCount(QStringLiteral("/_storage/files/renders/9101/hls_hq/hls_hq0.ts")), 0);
  // A decoded frame in the box, the spinner gone.
  ASSERT_TRUE(fakes::processEventsUntil([&] {
    e.f.pump(1);
    return !shows("renderVideoSpinner") && colourfulInBox();
  }));
  EXPECT_TRUE(shows("videoControls"));
  shot("renderpage_video");
  // Under the pointer the controls show their play button over the frame.
  QTest::mouseMove(view.get(), fakes::centreOf(find("videoPlayButton")));
  ASSERT_TRUE(until([&] { return find("videoPlayButton")->parentItem()->opacity() == 1; }));
  shot("renderpage_video_controls");

  // Leaving disposes the player a moment later.
  leaveRender();
  ASSERT_TRUE(until([&] { return entry() == nullptr; }));
}

TEST_F(RenderPageScreens, ASecondVideoOpenedRightAfterTheFirstPlaysItsOwnStream) {
  const state::Subscription record = keepRecord(kVideo);
  openRender(kVideo);
  ASSERT_TRUE(untilPlaying("rnd_9101")) << described();
  std::weak_ptr<MediaPlayer> first = entry()->player;

  // The same render again within the wait: its player is kept and restarted,
  // not replaced.
  const PlayMark beforeReopen = mark("rnd_9101");
  leaveRender();
  openRender(kVideo);
  ASSERT_TRUE(untilPlaying("rnd_9101", beforeReopen)) << described();
  pump(100);
  ASSERT_TRUE(entry());
  EXPECT_EQ(entry()->player, first.lock()) << "the pending removal was cancelled";

  // Another render within the wait: the first one's frames never show, then its
  // own stream plays.
  leaveRender();
  openRender(kOtherVideo);
  ASSERT_TRUE(entry());
  EXPECT_EQ(entry()->state.commonKey, "rnd_9101");
  QQuickItem* output = find("videoOutput", false);
  ASSERT_TRUE(output);
  EXPECT_EQ(output->opacity(), 0) << "the previous render's player is not this page's";
  ASSERT_TRUE(untilPlaying("rnd_9107")) << described();
  EXPECT_TRUE(first.expired()) << "the first render's player was disposed";
  EXPECT_GT(e.f.cloud->requestCount(QStringLiteral("/_storage/files/renders/media/hls/")), 0);
  ASSERT_TRUE(fakes::processEventsUntil([&] {
    e.f.pump(1);
    return colourfulInBox();
  }));
  leaveRender();
  ASSERT_TRUE(until([&] { return entry() == nullptr; }));
}

// Opened again while the page that left still goes: that page, gone last, must not take the
// player from the one on show.
TEST_F(RenderPageScreens, AVideoReopenedWhileItsPageLeavesKeepsItsPlayer) {
  const state::Subscription record = keepRecord(kVideo);
  openRender(kVideo);
  ASSERT_TRUE(untilPlaying("rnd_9101")) << described();
  const std::weak_ptr<MediaPlayer> first = entry()->player;
  const PlayMark beforeReopen = mark("rnd_9101");
  click(find("renderDetailBack"));
  openRender(kVideo);
  pump(120);  // past the wait a removal runs after
  ASSERT_TRUE(entry());
  EXPECT_EQ(entry()->player, first.lock());
  ASSERT_TRUE(untilPlaying("rnd_9101", beforeReopen)) << described();
}

TEST_F(RenderPageScreens, AVideoPageLeftWithinTheWaitNeverCreatesAPlayer) {
  openRender(kVideo);
  ASSERT_TRUE(until([&] { return shows("videoPlayer"); }));
  leaveRender();
  pump(200);
  EXPECT_TRUE(keysSeen.empty()) << keysSeen.front();
  EXPECT_FALSE(entry());
  EXPECT_EQ(e.f.cloud->requestCount(QStringLiteral("/_storage/files/renders/9101/hls_hq/")), 0);
}

TEST_F(RenderPageScreens, ARenderThatFailsToLoadShowsItsMessageAndKeepsTheWayBack) {
  e.f.cloud->failNext(QStringLiteral("/render-api/v2/renders/detail/9101"), 20, 500,
                      R"({"detail":"The render store is down"})");
  openRender(kVideo);
  ASSERT_TRUE(until([&] { return shows("renderPageError"); }, 4000));
  EXPECT_FALSE(find("renderPageError")->property("text").toString().isEmpty());
  EXPECT_FALSE(shows("takeDisplay"));
  EXPECT_FALSE(entry());
  ASSERT_TRUE(shows("renderDetailBack"));
  shot("renderpage_error");
  leaveRender();
  EXPECT_EQ(depth(), 2);
}

}  // namespace
