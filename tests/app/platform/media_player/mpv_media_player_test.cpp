/*
 * Drives the mpv-backed player against a fake cloud and checks what it plays, what it refuses and
 * what it draws. Each test gets a started cloud, a factory whose address check follows the service
 * configuration for that cloud, and a capture of the log at its finest level. It creates a player
 * with its video output, opens an address, then looks at the player's signals, the requests the
 * cloud recorded or the pixels of a window. Player signals and frames arrive while Qt events are
 * processed, so the tests pump the event loop while they wait.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>
#include <string>
#include <vector>

#include "app/platform/mpv_media_player.h"
#include "app/utils/logging.h"
#include "app/utils/url_helpers.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/service_config_fixture.h"
#include "tools/fake_cloud/fake_cloud.h"
#include "tools/fake_cloud/render_media.h"

using namespace vorlane;
namespace media = vorlane::fake_cloud::render_media;

namespace {

std::unique_ptr<fake_cloud::FakeCloud> quietCloud() {
  fake_cloud::FakeCloudOptions options;
  options.heartbeatIntervalMs = 0;
  return std::make_unique<fake_cloud::FakeCloud>(options);
}

// The same helper supplies the headers for a player and the values that expectNoSecretsLogged
// looks for, so the log check covers just what was sent.
MediaHeaders cookieHeaders(const QString& url) {
  MediaHeaders headers;
  for (auto& [name, value] : UrlHelpers::getHeadersFromUrl(url.toStdString())) headers.emplace_back(name, value);
  return headers;
}

struct MpvPlayerFixture : ::testing::Test {
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  std::unique_ptr<fake_cloud::FakeCloud> cloud = quietCloud();
  test::LogCapture logs{{.levels = {{"", LogLevel::Finest}}}};
  // Declared last, so it is destroyed first, while the log capture and the cloud still exist.
  std::unique_ptr<MpvMediaPlayerFactory> factory;

  // The cloud is started before its base address goes into the configuration. A failed start is an
  // EXPECT because ASSERT returns from the function, which a constructor does not allow.
  MpvPlayerFixture() {
    QString error;
    EXPECT_TRUE(cloud->start(&error)) << error.toStdString();
    initializeMpvLibrary();
    const ServiceConfig services = fakes::servicesAt(cloud->baseUrl());
    // The address check keeps its own copy of the configuration, since the local one ends with the
    // constructor while the factory goes on using the check.
    factory = std::make_unique<MpvMediaPlayerFactory>(MpvPlayerOptions{
        .allowUrl = [services](const QUrl& url) { return services.isAllowedServerUrl(url); }, .audioOutput = "null"});
  }
  // The destructor's body runs before any member is destroyed, so the sink is cleared while the
  // crash reporter is still alive.
  ~MpvPlayerFixture() override { ReportSink::install(nullptr); }

  void SetUp() override {
    if (!cloud->storedFile(media::kVideoKey))
      GTEST_SKIP() << "the fake cloud has no render videos (no ffmpeg at build time)";
  }

  QString hlsUrl() const { return cloud->signedFolderUrl(media::kHlsFolder, media::kHlsMasterKey); }

  // No log line carries a signed query or a cookie's value.
  void expectNoSecretsLogged(const QString& url) const {
    // The address must carry a query: without a question mark indexOf gives -1, and the whole
    // address would be taken as the secret.
    const std::string query = url.mid(url.indexOf('?') + 1).toStdString();
    for (const std::string& line : logs) {
      EXPECT_EQ(line.find("Signature="), std::string::npos) << line;
      EXPECT_EQ(line.find("Policy="), std::string::npos) << line;
      for (const auto& [name, value] : cookieHeaders(url)) EXPECT_EQ(line.find(value), std::string::npos) << line;
      EXPECT_EQ(line.find(query), std::string::npos) << line;
    }
  }
};

TEST_F(MpvPlayerFixture, MpvPlaysTheHlsRenderWithItsSignedCookiesToTheEnd) {
  std::shared_ptr<MediaPlayer> player = factory->createPlayer();
  std::shared_ptr<MediaVideoOutput> output = factory->createVideoOutput(player);
  // Stays true once set, so a later change back to false does not hide that the end was reached.
  bool completed = false;
  std::optional<int> width;
  // Keeps the highest value seen, because the buffered length may fall again before the test looks
  // at it.
  Duration mostBuffered{0};
  // The handlers are connected before open, so no change made during the opening is missed.
  QObject::connect(player.get(), &MediaPlayer::completedChanged, [&](bool v) { completed = completed || v; });
  QObject::connect(player.get(), &MediaPlayer::widthChanged, [&](std::optional<int> w) { width = w; });
  QObject::connect(player.get(), &MediaPlayer::bufferedDurationChanged,
                   [&](Duration d) { mostBuffered = std::max(mostBuffered, d); });

  const QString url = hlsUrl();
  fakes::runTask(player->open(QUrl(url), cookieHeaders(url)));
  ASSERT_TRUE(fakes::processEventsUntil([&] { return completed; }));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(player->width(), 320);
  EXPECT_GT(mostBuffered, std::chrono::seconds(1));

  // The playlist's parts were asked for by relative addresses, with the cookies alone.
  const auto segments = cloud->requests(QStringLiteral("/_storage/files/renders/media/hls/segment"));
  ASSERT_FALSE(segments.isEmpty());
  // A relative address does not inherit the query of the playlist it stands in. The signature
  // therefore stays behind, and the cookie is all that admits a segment.
  for (const auto& r : segments) {
    EXPECT_TRUE(r.rawQuery.isEmpty());
    EXPECT_TRUE(r.header("cookie").contains("CloudFront-Policy=")) << r.header("cookie").toStdString();
  }
  player->dispose();
  expectNoSecretsLogged(url);
}

TEST_F(MpvPlayerFixture, MpvIsRefusedTheHlsRenderWithoutItsCookies) {
  std::shared_ptr<MediaPlayer> player = factory->createPlayer();
  std::shared_ptr<MediaVideoOutput> output = factory->createVideoOutput(player);
  QStringList errors;
  QObject::connect(player.get(), &MediaPlayer::errorOccurred, [&](const QString& e) { errors << e; });
  const QString url = hlsUrl();
  // The signature in the query admits the master playlist only. The next request has neither query
  // nor cookie, and its refusal must reach the caller of open as an exception and the listeners as
  // a signal.
  EXPECT_THROW(fakes::runTask(player->open(QUrl(url), {})), MediaPlayerError);
  EXPECT_FALSE(errors.isEmpty());
  // The signed master came, its rendition was refused, no segment was handed out.
  EXPECT_GE(cloud->requestCount(QStringLiteral("/_storage/files/renders/media/hls/playlist.m3u8")), 1);
  EXPECT_EQ(cloud->requestCount(QStringLiteral("/_storage/files/renders/media/hls/segment")), 0);
  expectNoSecretsLogged(url);
}

TEST_F(MpvPlayerFixture, MpvOpensOnlyServiceAddresses) {
  const QString signedMp4 = cloud->signedDownloadUrl(media::kVideoKey);
  const QString local =
      QUrl::fromLocalFile(QStringLiteral(VORLANE_BINARY_DIR "/tools/fake_cloud/render_media/video.mp4")).toString();
  struct Case {
    const char* name;
    QString url;
  };
  const std::vector<Case> refused = {
      {"a local file", local},
      {"plain http off loopback", QStringLiteral("http://example.com/renders/video.mp4")},
      {"another scheme", QStringLiteral("ytdl://example.com/watch")},
      {"no host", QStringLiteral("https:///video.mp4")},
      {"not an address", QStringLiteral("video.mp4")},
  };
  for (const Case& k : refused) {
    SCOPED_TRACE(k.name);
    std::shared_ptr<MediaPlayer> player = factory->createPlayer();
    auto output = factory->createVideoOutput(player);
    EXPECT_THROW(fakes::runTask(player->open(QUrl(k.url), {})), MediaPlayerError);
  }
  // Still zero here, so the same check after the strict factory speaks for that one open.
  EXPECT_EQ(cloud->requestCount(QStringLiteral("/_storage")), 0);

  // Loopback http is for a service that runs on loopback itself.
  ServiceConfig remote = fakes::servicesAt(QUrl(QStringLiteral("https://api.example.com")));
  MpvMediaPlayerFactory strict(MpvPlayerOptions{
      .allowUrl = [remote](const QUrl& u) { return remote.isAllowedServerUrl(u); }, .audioOutput = "null"});
  std::shared_ptr<MediaPlayer> player = strict.createPlayer();
  auto output = strict.createVideoOutput(player);
  // The fixture's own factory opens this kind of address in other tests; only the configuration
  // behind the check differs.
  EXPECT_THROW(fakes::runTask(player->open(QUrl(signedMp4), {})), MediaPlayerError);
  EXPECT_EQ(cloud->requestCount(QStringLiteral("/_storage")), 0);
}

TEST_F(MpvPlayerFixture, MpvSendsEachHeaderWhole) {
  std::shared_ptr<MediaPlayer> player = factory->createPlayer();
  auto output = factory->createVideoOutput(player);
  const QString url = cloud->signedDownloadUrl(media::kVideoKey);
  // mpv takes its header fields as a comma-separated list, so an unescaped comma would break this
  // value into "X-Probe: one" and a stray "two".
  fakes::runTask(player->open(QUrl(url), {{"X-Probe", "one, two"}, {"X-Other", "three"}}));
  const auto seen = cloud->requests(QStringLiteral("/_storage/files/renders/media/video.mp4"));
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_EQ(seen[0].header("x-probe"), "one, two");
  EXPECT_EQ(seen[0].header("x-other"), "three");
  EXPECT_EQ(seen[0].header("two"), "");
  player->dispose();

  // A header that would end its line is refused before anything is sent.
  std::shared_ptr<MediaPlayer> second = factory->createPlayer();
  auto secondOutput = factory->createVideoOutput(second);
  // The first player has already fetched from the storage, so the count is compared with this
  // value and not with zero.
  const int before = cloud->requestCount(QStringLiteral("/_storage"));
  EXPECT_THROW(fakes::runTask(second->open(QUrl(url), {{"X-Probe", "one\r\nX-Injected: yes"}})), MediaPlayerError);
  EXPECT_EQ(cloud->requestCount(QStringLiteral("/_storage")), before);
}

TEST_F(MpvPlayerFixture, MpvDrawsTheDecodedTestPatternIntoItsItem) {
  std::shared_ptr<MediaPlayer> player = factory->createPlayer();
  std::shared_ptr<MediaVideoOutput> output = factory->createVideoOutput(player);
  QQuickWindow window;
  window.resize(320, 180);
  // Qt Quick draws an item only as part of a window's scene, and the item needs a size to have
  // anything to fill.
  output->item()->setParentItem(window.contentItem());
  output->item()->setSize(QSizeF(320, 180));
  window.show();
  const QString url = cloud->signedDownloadUrl(media::kVideoKey);
  fakes::runTask(player->open(QUrl(url), {}));

  // SMPTE bars: yellow second, blue last of the seven upper bars.
  const auto barsShown = [](const QImage& shot) {
    if (shot.isNull()) return false;
    // Seven equal bars put the middle of the second at 3/14 of the width and that of the seventh
    // at 13/14. In a grab of 320 by 180 these are x = 68 and x = 297, both at y = 60. Measuring by
    // the grab's own size keeps this right when the screen scales the window.
    const QColor yellow = shot.pixelColor(shot.width() * 3 / 14, shot.height() / 3);
    const QColor blue = shot.pixelColor(shot.width() * 13 / 14, shot.height() / 3);
    return yellow.red() > 150 && yellow.green() > 150 && yellow.blue() < 60 && blue.blue() > 150 && blue.red() < 60 &&
           blue.green() < 60;
  };
  QImage shot;
  // An EXPECT, so after a time-out the last grab is still saved and can be looked at.
  EXPECT_TRUE(fakes::processEventsUntil(
      [&] {
        shot = window.grabWindow();
        return barsShown(shot);
      },
      20000))
      << "graphics API " << static_cast<int>(window.rendererInterface()->graphicsApi());
  const QString folder = QStringLiteral(VORLANE_BINARY_DIR) + "/screenshots";
  // QImage does not create missing folders when it saves.
  QDir().mkpath(folder);
  ASSERT_TRUE(shot.save(folder + "/video_player.png"));
  player->dispose();
}

}  // namespace
