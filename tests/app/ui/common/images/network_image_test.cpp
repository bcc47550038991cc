// Network images against the fake cloud's signed download host: the cache key across signings,
// the memory and disk caches, failures that leave nothing behind, and the fade.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>

#include "app/platform/network_image_cache.h"
#include "app/platform/platform_directories.h"
#include "app/state/directories/network_image_cache_provider.h"
#include "app/state/platform/platform_directories_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/scene_detail/image_player_state.h"
#include "app/storage/file_into_place.h"
#include "app/ui/common/images/network_image_view.h"
#include "tests/app/ui/common/kit_view.h"
#include "tests/support/run_task.h"
#include "tests/support/service_config_fixture.h"
#include "tests/support/threads.h"
#include "tools/fake_cloud/fake_cloud.h"

using namespace vorlane;

namespace {

// A PNG of the given size: left half blue, right half white.
QByteArray pngOf(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter(&image).fillRect(QRect(0, 0, size.width() / 2, size.height()), QColor("#316BFF"));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

struct CloudImages : ::testing::Test {
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  fake_cloud::FakeCloud cloud;
  ServiceConfig services;
  QTemporaryDir root;
  std::unique_ptr<state::Container> container;

  void SetUp() override {
    ASSERT_TRUE(cloud.start());
    services = fakes::servicesAt(cloud.baseUrl());
    services.cdnDomainMarker = QStringLiteral("127.0.0.1:%1/").arg(cloud.port()).toStdString();
    newRun();
    cloud.storeFile("images/scene.png", pngOf({200, 100}));
  }
  void TearDown() override { container.reset(); }
  // A new run of the application: a fresh memory cache over the same folders.
  void newRun() {
    container = std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(
            platformDirectoriesProvider,
            std::shared_ptr<const PlatformDirectories>(std::make_shared<RootedPlatformDirectories>(root.path()))),
        state::overrideWithValue(serviceConfigProvider, services)});
  }
  std::shared_ptr<NetworkImageCache> cache() { return container->read(networkImageCacheProvider); }
  QString cacheFolder() { return cache()->options().diskFolder; }
  QStringList cacheFiles() { return QDir(cacheFolder()).entryList(QDir::Files | QDir::Hidden); }
  int downloads(const char* key = "images/scene.png") {
    return cloud.requestCount(QStringLiteral("/_storage/files/") + key);
  }
  QString signedUrl(qint64 validSeconds = 3600, const char* key = "images/scene.png") {
    return cloud.signedDownloadUrl(key, validSeconds);
  }
};

struct ImageViews : CloudImages {
  kit_test::KitView v;
  void SetUp() override {
    CloudImages::SetUp();
    ASSERT_TRUE(v.load("network_images.qml", {}, container.get()));
  }
  QQuickItem* add(const QString& url, const char* name, const QVariantMap& properties = {}) {
    QVariant made;
    QMetaObject::invokeMethod(v.root(), "addImage", Q_RETURN_ARG(QVariant, made), Q_ARG(QVariant, url),
                              Q_ARG(QVariant, QString::fromLatin1(name)), Q_ARG(QVariant, properties));
    return qobject_cast<QQuickItem*>(made.value<QObject*>());
  }
  static NetworkImageView* viewOf(QQuickItem* image) { return image->findChild<NetworkImageView*>("networkImage"); }
  static int statusOf(QQuickItem* image) { return image->property("status").toInt(); }
  bool settlesAs(QQuickItem* image, NetworkImageView::Status s) {
    return fakes::processEventsUntil([&] { return statusOf(image) == int(s); });
  }
};

TEST_F(ImageViews, TwoSigningsOfAFileDownloadItOnce) {
  QQuickItem* a = add(signedUrl(3600), "a");
  QQuickItem* b = add(signedUrl(7200), "b");
  ASSERT_NE(a->property("cacheKey"), QVariant());
  EXPECT_EQ(a->property("cacheKey").toString(), b->property("cacheKey").toString());
  const QString key = a->property("cacheKey").toString();
  EXPECT_EQ(key, QStringLiteral("127.0.0.1:%1__storage_files_images_scene.png").arg(cloud.port()));
  ASSERT_TRUE(settlesAs(a, NetworkImageView::Status::Ready));
  ASSERT_TRUE(settlesAs(b, NetworkImageView::Status::Ready));
  EXPECT_EQ(downloads(), 1);
  // One file, named by the key's hash, in the application's image cache folder.
  EXPECT_EQ(cacheFiles(), QStringList({NetworkImageCache::diskFileNameOf(a->property("cacheKey").toString())}));
  EXPECT_TRUE(cacheFolder().startsWith(root.path() + "/Caches/"));

  // Another view of it comes from memory at once, without a fade.
  QQuickItem* c = add(signedUrl(60), "c");
  EXPECT_EQ(statusOf(c), int(NetworkImageView::Status::Ready));
  EXPECT_TRUE(viewOf(c)->fromMemory());
  EXPECT_DOUBLE_EQ(c->property("placeholderOpacity").toDouble(), 0);
  v.shot("network_image_loaded");

  // A later run finds it on disk.
  v = kit_test::KitView();
  newRun();
  const QImage again = fakes::runTask(cache()->load(QUrl(signedUrl(30)), key, {}));
  EXPECT_EQ(again.size(), QSize(200, 100));
  EXPECT_EQ(downloads(), 1);
}

TEST_F(ImageViews, FailureShowsThePlaceholderAndATapDownloadsAgain) {
  kit_test::ManualAnimationClock animations;
  cloud.failNext("/_storage/files/", 1, 500);
  QQuickItem* image = add(signedUrl(), "failing", {{"ownPlaceholder", true}});
  ASSERT_TRUE(settlesAs(image, NetworkImageView::Status::Failed));
  EXPECT_EQ(downloads(), 1);
  EXPECT_TRUE(cacheFiles().isEmpty());
  EXPECT_TRUE(v.shows("ownPlaceholder"));
  EXPECT_DOUBLE_EQ(image->property("placeholderOpacity").toDouble(), 1);
  v.shot("network_image_failed");

  QTest::mouseClick(v.view.get(), Qt::LeftButton, {}, image->mapToScene(QPointF(50, 50)).toPoint());
  ASSERT_TRUE(settlesAs(image, NetworkImageView::Status::Ready));
  EXPECT_EQ(downloads(), 2);
  EXPECT_FALSE(viewOf(image)->fromMemory());
  // The placeholder fades out over 240 ms.
  EXPECT_DOUBLE_EQ(image->property("placeholderOpacity").toDouble(), 1);
  animations.advanceBy(120);
  const double halfway = image->property("placeholderOpacity").toDouble();
  EXPECT_GT(halfway, 0.2);
  EXPECT_LT(halfway, 0.8);
  // Qt starts an animation on a later pass of the loop, so allow it a few frames past its end.
  animations.advanceBy(200);
  EXPECT_DOUBLE_EQ(image->property("placeholderOpacity").toDouble(), 0);
  EXPECT_FALSE(v.shows("ownPlaceholder"));
}

TEST_F(ImageViews, DownloadsThatFailNeverBecomeCacheFiles) {
  struct Case {
    const char* what;
    std::function<void(fake_cloud::FakeCloud&)> fault;
  };
  const std::vector<Case> cases = {
      {"cut short", [](fake_cloud::FakeCloud& c) { c.cutNext("/_storage/files/", 1); }},
      {"refused", [](fake_cloud::FakeCloud& c) { c.failNext("/_storage/files/", 1, 403); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.fault(cloud);
    QQuickItem* image = add(signedUrl(), ("broken" + std::to_string(n++)).c_str());
    ASSERT_TRUE(settlesAs(image, NetworkImageView::Status::Failed));
    EXPECT_TRUE(cacheFiles().isEmpty()) << cacheFiles().join(",").toStdString();
    // The retry keeps the whole file.
    QMetaObject::invokeMethod(image, "reload");
    ASSERT_TRUE(settlesAs(image, NetworkImageView::Status::Ready));
    ASSERT_EQ(cacheFiles().size(), 1);
    QFile kept(QDir(cacheFolder()).filePath(cacheFiles().front()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), *cloud.storedFile("images/scene.png"));
    cache()->evict(image->property("cacheKey").toString());
  }
  // Bytes that are not an image fail as well and are not kept.
  cloud.storeFile("images/not.png", "plain text");
  QQuickItem* text = add(signedUrl(3600, "images/not.png"), "text");
  ASSERT_TRUE(settlesAs(text, NetworkImageView::Status::Failed));
  EXPECT_TRUE(cacheFiles().isEmpty());
}

TEST_F(ImageViews, PlainHttpAwayFromLoopbackIsRefused) {
  QQuickItem* image = add("http://images.example.com/_storage/files/images/scene.png?Signature=x", "plain");
  ASSERT_TRUE(settlesAs(image, NetworkImageView::Status::Failed));
  EXPECT_TRUE(cacheFiles().isEmpty());
}

TEST_F(ImageViews, ShownIsToldAfterTheFrameAndNeverAfterTheViewIsGone) {
  int shown = 0;
  QObject counter;
  QQuickItem* kept = add(signedUrl(), "kept");
  QObject::connect(viewOf(kept), &NetworkImageView::shown, &counter, [&] { ++shown; });
  ASSERT_TRUE(settlesAs(kept, NetworkImageView::Status::Ready));
  EXPECT_TRUE(fakes::processEventsUntil([&] { return shown == 1; }));

  // Gone before its frame: the image in memory makes it ready at once, and it is deleted then.
  int late = 0;
  QObject other;
  QQuickItem* gone = add(signedUrl(), "gone");
  ASSERT_EQ(statusOf(gone), int(NetworkImageView::Status::Ready));
  QObject::connect(viewOf(gone), &NetworkImageView::shown, &other, [&] { ++late; });
  delete gone;
  v.settle();
  EXPECT_EQ(late, 0);
}

// Two images of one display key, the earlier still on its way when the later starts (a page or
// layer that goes while the next one loads): only the later one ends the load.
TEST_F(ImageViews, OnlyTheImageThatStartedLastEndsItsKeysLoad) {
  cloud.storeFile("images/full.png", pngOf({400, 200}));
  bool loading = true;
  const state::Subscription badge =
      container->listen(imagePlayerStateProvider("display"),
                        [&](const ImagePlayerState&, const ImagePlayerState& next) { loading = next.isLoading(); });
  const QVariantMap keyed{{"playerStateKey", "display"}};
  cloud.holdNext("/_storage/files/images/scene.png", 1);
  cloud.holdNext("/_storage/files/images/full.png", 1);
  QQuickItem* earlier = add(signedUrl(), "earlier", keyed);
  QQuickItem* later = add(signedUrl(3600, "images/full.png"), "later", keyed);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return cloud.heldCount() == 2; }));
  ASSERT_EQ(cloud.releaseHeld("/_storage/files/images/scene.png"), 1);
  ASSERT_TRUE(settlesAs(earlier, NetworkImageView::Status::Ready));
  EXPECT_TRUE(loading) << "the earlier image ended the later one's load";
  ASSERT_EQ(cloud.releaseHeld(), 1);
  ASSERT_TRUE(settlesAs(later, NetworkImageView::Status::Ready));
  EXPECT_FALSE(loading);

  // An image shown at once from memory takes the key over too.
  QQuickItem* again = add(signedUrl(60), "again", keyed);
  EXPECT_EQ(statusOf(again), int(NetworkImageView::Status::Ready));
  EXPECT_FALSE(loading);
}

TEST_F(ImageViews, ZoomsAndPansOnlyWhenAsked) {
  QQuickItem* still = add(signedUrl(), "still");
  QQuickItem* zoomed = add(signedUrl(), "zoomed", {{"zoomable", true}});
  ASSERT_TRUE(settlesAs(still, NetworkImageView::Status::Ready));
  ASSERT_TRUE(settlesAs(zoomed, NetworkImageView::Status::Ready));
  const auto wheel = [&](QQuickItem* at, int dy) {
    const QPointF p = at->mapToScene(QPointF(50, 50));
    QWheelEvent e(p, v.view->mapToGlobal(p), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QCoreApplication::sendEvent(v.view.get(), &e);
    v.settle();
  };
  wheel(still, 120);
  EXPECT_DOUBLE_EQ(viewOf(still)->scale(), 1);
  for (int i = 0; i < 12; ++i) wheel(zoomed, 120);
  EXPECT_DOUBLE_EQ(viewOf(zoomed)->scale(), 4);  // no further than four times
  for (int i = 0; i < 20; ++i) wheel(zoomed, -120);
  EXPECT_DOUBLE_EQ(viewOf(zoomed)->scale(), 1);  // nor smaller than its box

  // At twice the size, a drag pans no further than the image reaches.
  wheel(zoomed, 120 * 4);
  const double scale = viewOf(zoomed)->scale();
  ASSERT_GT(scale, 1.5);
  const QPoint from = zoomed->mapToScene(QPointF(50, 50)).toPoint();
  QTest::mousePress(v.view.get(), Qt::LeftButton, {}, from);
  for (int dx = 10; dx <= 80; dx += 10) QTest::mouseMove(v.view.get(), from + QPoint(dx, 0));
  QTest::mouseRelease(v.view.get(), Qt::LeftButton, {}, from + QPoint(80, 0));
  v.settle();
  EXPECT_DOUBLE_EQ(viewOf(zoomed)->x(), (scale - 1) * 100 / 2);
  EXPECT_DOUBLE_EQ(viewOf(zoomed)->y(), 0);
}

TEST_F(CloudImages, DecodesToCoverTheAskedSizeWithoutEnlarging) {
  struct Case {
    QSize asked, decoded;
  };
  for (const Case& c : std::vector<Case>{{{40, 40}, {80, 40}},
                                         {{50, 10}, {50, 25}},
                                         {{400, 400}, {200, 100}},
                                         {{}, {200, 100}},
                                         // A side of 0 is left free.
                                         {{64, 0}, {64, 32}},
                                         {{0, 50}, {100, 50}},
                                         {{0, 400}, {200, 100}}}) {
    const QImage image = NetworkImageCache::decode(pngOf({200, 100}), c.asked);
    EXPECT_EQ(image.size(), c.decoded) << c.asked.width() << "x" << c.asked.height();
  }
  // Each decode size is its own memory entry; the download serves both.
  const QImage small = fakes::runTask(cache()->load(QUrl(signedUrl()), "k", {40, 40}));
  const QImage full = fakes::runTask(cache()->load(QUrl(signedUrl()), "k", {}));
  EXPECT_EQ(small.size(), QSize(80, 40));
  EXPECT_EQ(full.size(), QSize(200, 100));
  EXPECT_EQ(downloads(), 1);
}

// The end of a run: a load left waiting keeps the cache, but its work ends with the container
// that let it go, and nothing is read, decoded or written after that.
TEST_F(CloudImages, ACacheItsRunLetsGoFinishesItsWorkAndThenLoadsNothing) {
  const std::shared_ptr<NetworkImageCache> kept = cache();
  const QString folder = cacheFolder();
  QCoro::Task<QImage> underWay = kept->load(QUrl(signedUrl()), "k", {});
  container.reset();
  EXPECT_TRUE(fakes::runTask(std::move(underWay)).isNull());
  EXPECT_TRUE(fakes::runTask(kept->load(QUrl(signedUrl()), "k", {})).isNull());
  EXPECT_LE(downloads(), 1);
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A download the service has not answered when the run lets the cache go: the load waits on, as
// loads left suspended at the end of a run do, but the cache's network and its thread are gone
// (left running, that thread raced the program's exit).
TEST_F(CloudImages, ADownloadUnderWayTakesNoNetworkThreadPastTheRun) {
  cloud.holdNext(QStringLiteral("/_storage/files/images/scene.png"), 1);
  QCoro::Task<QImage> underWay = cache()->load(QUrl(signedUrl()), "k", {});
  ASSERT_TRUE(fakes::processEventsUntil([&] { return cloud.heldCount() == 1; }));
  const int running = fakes::threadsNamed("QNetworkAccessM");
  ASSERT_GE(running, 1);
  container.reset();
  EXPECT_FALSE(underWay.isReady());
  // A thread that has ended is listed a moment longer.
  EXPECT_TRUE(fakes::processEventsUntil([&] { return fakes::threadsNamed("QNetworkAccessM") == running - 1; }));
}

TEST_F(CloudImages, DiskCacheKeepsToItsCap) {
  const QByteArray png = pngOf({200, 100});
  NetworkImageCache::Options options;
  options.diskFolder = root.filePath("capped");
  options.services = services;
  options.writeFile = writeIntoPlace;
  options.diskCapBytes = png.size() * 2 + png.size() / 2;  // room for two
  auto capped = std::make_shared<NetworkImageCache>(options);
  // Something of ours the trim must leave alone.
  QDir().mkpath(options.diskFolder);
  QFile other(QDir(options.diskFolder).filePath("notes.txt"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write(QByteArray(png.size() * 3, 'x'));
  other.close();
  for (const char* key : {"one", "two", "three"}) {
    cloud.storeFile(QString("images/") + key, png);
    ASSERT_FALSE(
        fakes::runTask(capped->load(QUrl(signedUrl(3600, (std::string("images/") + key).c_str())), key, {})).isNull());
    QTest::qWait(20);  // apart in modification time
  }
  EXPECT_FALSE(QFile::exists(capped->diskFileOf("one")));
  EXPECT_TRUE(QFile::exists(capped->diskFileOf("two")));
  EXPECT_TRUE(QFile::exists(capped->diskFileOf("three")));
  EXPECT_TRUE(other.exists());
}

// The workers that read, decode and write images run below the GUI thread's priority: on a core
// both want, a frame goes first.
TEST_F(CloudImages, WorkersGiveWayToTheGuiThread) {
  const auto niceOfThisThread = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
  NetworkImageCache::Options options;
  options.diskFolder = root.filePath("niced");
  options.services = services;
  std::atomic<int> writerNice = -100;
  options.writeFile = [&](const QString& path, QByteArrayView bytes) {
    writerNice = niceOfThisThread();
    writeIntoPlace(path, bytes);
  };
  auto niced = std::make_shared<NetworkImageCache>(options);
  ASSERT_FALSE(fakes::runTask(niced->load(QUrl(signedUrl()), "k", {})).isNull());
  // Ten steps below the GUI thread, which keeps its own (as far as the scale goes).
  EXPECT_EQ(writerNice.load(), std::min(niceOfThisThread() + 10, 19));
  // The disk copy is read on a worker too, and decodes as before.
  auto again = std::make_shared<NetworkImageCache>(options);
  EXPECT_EQ(fakes::runTask(again->load(QUrl(signedUrl()), "k", {})).size(), QSize(200, 100));
}

// A link left at a cache file's name is replaced, never written through: nothing lands outside
// the cache folder.
TEST_F(CloudImages, ALinkAtACacheFileNameIsReplacedNotWrittenThrough) {
  const std::shared_ptr<NetworkImageCache> images = cache();
  ASSERT_TRUE(QDir().mkpath(cacheFolder()));
  const QString outside = root.filePath("outside.img");
  ASSERT_TRUE(QFile::link(outside, images->diskFileOf("k")));
  ASSERT_FALSE(fakes::runTask(images->load(QUrl(signedUrl()), "k", {})).isNull());
  EXPECT_FALSE(QFileInfo::exists(outside));
  EXPECT_FALSE(QFileInfo(images->diskFileOf("k")).isSymLink());
  EXPECT_EQ(cacheFiles(), QStringList{NetworkImageCache::diskFileNameOf("k")});
}

// The cap holds for files an earlier run left, not only for the ones this cache wrote.
TEST_F(CloudImages, DiskCacheTrimsWhatAnEarlierRunLeft) {
  const QByteArray png = pngOf({200, 100});
  NetworkImageCache::Options options;
  options.diskFolder = root.filePath("earlier");
  options.services = services;
  options.writeFile = writeIntoPlace;
  const auto loadInto = [&](NetworkImageCache& into, const char* key) {
    cloud.storeFile(QString("images/") + key, png);
    return !fakes::runTask(into.load(QUrl(signedUrl(3600, (std::string("images/") + key).c_str())), key, {})).isNull();
  };
  {
    auto earlier = std::make_shared<NetworkImageCache>(options);
    for (const char* key : {"one", "two", "three"}) ASSERT_TRUE(loadInto(*earlier, key));
    earlier->stop();
    // Used in this order, a minute apart.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-600);
    int minute = 0;
    for (const char* key : {"one", "two", "three"}) {
      QFile file(earlier->diskFileOf(key));
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      ASSERT_TRUE(file.setFileTime(start.addSecs(60 * minute++), QFileDevice::FileModificationTime));
    }
  }
  options.diskCapBytes = png.size() * 2 + png.size() / 2;  // room for two
  auto later = std::make_shared<NetworkImageCache>(options);
  ASSERT_TRUE(loadInto(*later, "four"));
  EXPECT_FALSE(QFile::exists(later->diskFileOf("one")));
  EXPECT_FALSE(QFile::exists(later->diskFileOf("two")));
  EXPECT_TRUE(QFile::exists(later->diskFileOf("three")));
  EXPECT_TRUE(QFile::exists(later->diskFileOf("four")));
}

struct Pictures : CloudImages {
  kit_test::KitView v;
};

TEST_F(Pictures, AvatarShowsTheInitialOrThePictureAndBuildIcons) {
  ASSERT_TRUE(v.load("pictures.qml", {{"name", QString()}, {"pictureUrl", signedUrl()}}, container.get()));
  EXPECT_EQ(v.find("initial")->property("text").toString(), "A");
  QQuickItem* picture = v.find("displayPictureImage");
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(fakes::processEventsUntil(
      [&] { return picture->property("status").toInt() == int(NetworkImageView::Status::Ready); }));
  EXPECT_EQ(picture->property("cacheKey").toString(),
            QStringLiteral("127.0.0.1:%1__storage_files_images_scene.png_creator_dp_40.0").arg(cloud.port()));
  // Decoded to cover 40 x 40 at this screen's ratio.
  auto* view = picture->findChild<NetworkImageView*>("networkImage");
  EXPECT_EQ(view->decodeWidth(), int(v.view->devicePixelRatio() * 40));
  EXPECT_EQ(view->imageSize().height(), view->decodeHeight());
  v.settle();
  // Round: the corner of the box is the window's background, the centre the picture.
  const QImage shot = v.view->grabWindow();
  const QPointF corner = picture->mapToScene(QPointF(2, 2));
  EXPECT_EQ(shot.pixelColor(corner.toPoint()), QColor("#121316"));
  EXPECT_NE(shot.pixelColor(picture->mapToScene(QPointF(15, 20)).toPoint()), QColor("#121316"));
  v.shot("controls_avatar");

  v.root()->setProperty("name", QStringLiteral("\U0001F600mile"));
  EXPECT_EQ(v.find("initial")->property("text").toString(), QStringLiteral("\U0001F600"));
  v.root()->setProperty("name", QStringLiteral("Emile"));
  EXPECT_EQ(v.find("initial")->property("text").toString(), "E");
  // The letter fills the circle less 8 px of padding on each side.
  QQuickItem* letter = v.find("initial");
  const QRectF drawn = letter->mapRectToScene(QRectF(0, 0, letter->width(), letter->height()));
  EXPECT_NEAR(std::max(drawn.width(), drawn.height()), 24, 0.5) << drawn.width() << "x" << drawn.height();
  v.shot("controls_build_icons");
}

}  // namespace
