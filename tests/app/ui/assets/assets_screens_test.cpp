// The assets tab over the fake cloud: the grid at both widths with every badge and mark, its
// loading, empty and error panels, the card menus, the regenerate dialog and its request, the
// build-failure toast, and a card whose asset was deleted elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include "app/main.h"
#include "app/state/asset_upload/asset_upload_controller.h"
#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/engine_container.h"
#include "app/state/me/me_controller.h"
#include "app/state/sse/sse_state_controller.h"
#include "app/ui/asset_pages/asset_page_models.h"
#include "app/ui/assets/asset_card_model.h"
#include "app/ui/assets/assets_grid_model.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/ui/common/view_models/qml_module_types.h"
#include "app/ui/record_menus/record_menus.h"
#include "tests/support/account_fixture.h"
#include "tests/support/enum_key.h"
#include "tests/support/log_capture.h"
#include "tests/support/screen_view.h"
#include "tests/support/service_config_fixture.h"
#include "tests/support/window_items.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace assets_screens_test {
namespace {

// The fake cloud's GraphQL endpoint in place of the service's.
inline std::vector<state::Override> graphqlAtFake(fakes::AccountFixture& f) {
  return {state::overrideWithValue(serviceConfigProvider, fakes::servicesWithGraphqlAt(f.cloud->baseUrl()))};
}

const Json kDefault = {{"status_type", "DefaultComposableVersionStatus"}};
const Json kPrivate = {{"status_type", "PrivateComposableStatus"}};
Json published(Json license) { return {{"status_type", "PublishedComposableStatus"}, {"license", std::move(license)}}; }
Json buildingAt(const char* stage) { return {{"status_type", "BuildingComposableVersionStatus"}, {"stage", stage}}; }
// Includes a stack trace, unlike the toast test's own failure, which sends null there to check
// that nothing more can be opened.
Json failedWith(const char* kind) {
  return {{"status_type", "FailedComposableVersionStatus"},
          {"error", kind},
          {"message", "The build broke."},
          {"stack_trace", "Traceback"}};
}

struct AssetScreens : ::testing::Test, fakes::ScreenView {
  // Must come before the container, whose initializer reads the fake cloud's address from it.
  fakes::AccountFixture f;
  std::unique_ptr<state::Container> c = f.makeContainer(graphqlAtFake(f));
  Json seeded;
  test::LogCapture severe{{.from = LogLevel::Warning}};
  std::string severeText() const {
    std::string out;
    // Keeps the last 12 entries: with 30 captured it starts at 18. The comparison comes first
    // because the sizes are unsigned, and 5 - 12 would wrap to a huge index.
    for (std::size_t i = severe.size() > 12 ? severe.size() - 12 : 0; i < severe.size(); ++i) out += severe[i] + "\n";
    return out;
  }

  state::Subscription stream;

  AssetScreens() {
    f.signIn(fakes::kAdaFirebaseUid);
    c->notifier(meProvider).login();
    EXPECT_TRUE(f.pumpUntil([&] {
      const auto* a = c->read(meProvider).authenticatedOrNull();
      // A session read from the cache also counts as authenticated, so the wait goes on until the
      // account has come from the service.
      return a && !a->isCache;
    }));
    // The service's clock on the test's, so that record times read as they would.
    f.cloud->advanceClock((f.time->now().millis() - QDateTime::currentMSecsSinceEpoch()) / 1000);
    // The account's event stream, which brings the cards' records.
    stream = c->listen(sseStateProvider, [](const auto&, const auto&) {});
    f.pump(20);
  }
  // The view goes first, since its cards and models use the container. It belongs to a base class,
  // so without this it would outlive every member here, the container included. The stream's
  // subscription then ends before the container does.
  ~AssetScreens() override {
    view.reset();
    stream = {};
    c.reset();
  }

  // A PNG of one colour, served by the fake's file host.
  QString thumbnail(const QString& key, QColor colour) {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    f.cloud->storeFile(key, bytes, key);
    return f.cloud->signedDownloadUrl(key);
  }

  // Replaces whatever was seeded before, whatever the body says, and keeps the answer, from which
  // versionIdOf and composableIdOf read their ids. To add assets to those present, call the
  // control endpoint directly, as the search test does.
  void seed(Json body) {
    ASSERT_TRUE(body.is_object()) << body.dump();
    body["replace"] = true;
    seeded = f.cloud->control("assets/seed", body);
    ASSERT_TRUE(seeded.contains("composable_ids")) << seeded.dump();
  }
  // One asset of each look: every badge, the marks, the cube and a bad colour.
  void seedEveryLook() {
    // Addresses without files: the kit's image cache crashes now and then while many images decode
    // at once (left open), so these cards show their gradient only.
    const auto url = [&](int i, QColor) {
      return f.cloud->signedDownloadUrl(QStringLiteral("thumbs/missing-%1.png").arg(i)).toStdString();
    };
    const QColor red(200, 60, 60), green(60, 160, 90);
    // The lists run side by side, one entry per asset, and entry 0 is "Asset 1". So "Asset 2"
    // takes the second of each: default status, builder 0.9.0, no thumbnail, no colour, private.
    // Moving an entry in one list changes which look a name stands for in the tests that use this
    // seed.
    seed({{"count", 10},
          {"statuses", Json::array({kDefault, kDefault, buildingAt("TestingComposableBuildingStage"),
                                    buildingAt("QueuedForBuildingComposableBuildingStage"),
                                    Json{{"status_type", "CancelledComposableVersionStatus"}},
                                    failedWith("QueueTimeoutComposableVersionFailed"),
                                    failedWith("SceneBuildComposableVersionFailed"), kDefault, kDefault, kDefault})},
          {"builder_versions", Json::array({"3.4.1", "0.9.0", "3.4.1", "3.4.1", "3.4.1", "3.4.1", "3.4.1",
                                            "not-a-version", "3.4.1", "3.4.1"})},
          {"thumbnail_urls", Json::array({url(0, red), nullptr, url(2, green), nullptr, url(4, red), nullptr,
                                          url(6, green), url(7, red), nullptr, url(9, green)})},
          {"background_hexes", Json::array({"#3A2F1C", nullptr, "#203040", "#zzz", "#3A2F1C", "#402020", nullptr,
                                            "#3A2F1C", "#102030", "#"})},
          {"composable_statuses", Json::array({published({{"license_type", "CC0"}}), kPrivate,
                                               published({{"license_type", "CCBY4"},
                                                          {"original_creator_name", "Mira Stone"},
                                                          {"original_asset_url", "https://assets.example.org/lamp"}}),
                                               kPrivate, published({{"license_type", "Editorial"}}), kPrivate, kPrivate,
                                               kPrivate, published({{"license_type", "AfterMarketCC0"}}), kPrivate})}});
  }

  // The container is attached and the engine prepared before the root is set, because the tab's
  // QML starts using both as soon as it is created. Seed, and hold or fail requests, before
  // calling this: the tab starts loading its feed once shown.
  void show(int width = 1300, int height = 800) {
    view = std::make_unique<QQuickView>();
    EngineContainer::attach(*view->engine(), *c);
    prepareEngine(*view->engine());
    // Ties the root's size to the window's, so a later resize of the view lays the grid out again.
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(width, height);
    setViewRoot(*view, "Vorlane.Assets", "AssetsTab");
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    // The controls of the window (menus among them) draw from the theme, as under the root view.
    QQmlComponent theme(view->engine());
    theme.setData(
        "import QtQuick\nimport Vorlane.Common\nQtObject { readonly property var colours: Theme.controlsPalette }",
        QUrl());
    // The theme is read through a tiny QML object because it is a QML type; the object is needed
    // just long enough to copy its palette to the window.
    std::unique_ptr<QObject> reader(theme.create());
    ASSERT_TRUE(reader) << theme.errorString().toStdString();
    ASSERT_TRUE(view->setProperty("palette", reader->property("colours")));
    view->show();
    f.pump(20);
  }
  QQuickItem* find(const QString& name, bool visibleOnly = true) {
    return fakes::findInWindow(view.get(), name, visibleOnly);
  }
  std::vector<QQuickItem*> cards() { return fakes::findAllInWindow(view.get(), "assetCard"); }
  // Gives null if the property holds another type. Callers use the result unchecked, so pass a
  // card found under "assetCard".
  AssetCardModel* modelOf(QQuickItem* card) {
    return qobject_cast<AssetCardModel*>(card->property("model").value<QObject*>());
  }
  AssetsGridModel* grid() {
    return qobject_cast<AssetsGridModel*>(find("assetsTab")->property("model").value<QObject*>());
  }
  // Searches the cards by the asset they show now and gives null if none does. Cards are reused
  // for other assets while scrolling, so look a card up again after a scroll instead of keeping
  // the pointer.
  QQuickItem* cardNamed(const QString& name) {
    for (QQuickItem* card : cards()) {
      if (modelOf(card)->state().name == name) return card;
    }
    return nullptr;
  }
  int versionedCards() {
    int n = 0;
    for (QQuickItem* card : cards()) n += modelOf(card)->state().form == AssetCardModel::Form::Versioned;
    return n;
  }
  // Waits for at least `count` cards with a loaded version, not exactly that many. On a timeout it
  // records the form of every card along with the latest log lines, so a failure tells which cards
  // got stuck; callers wrap it in ASSERT_TRUE to stop there.
  bool settleCards(int count) {
    const bool ok = f.pumpUntil([&] { return versionedCards() >= count; }, 3000);
    if (!ok) {
      std::string forms;
      for (QQuickItem* card : cards()) forms += std::string(fakes::enumKey(modelOf(card)->state().form)) + " ";
      ADD_FAILURE() << cards().size() << " cards: " << forms << "\n" << severeText();
    }
    return ok;
  }
  void beforeShot() override { f.pump(20); }
  // The grid's scroll position and the positions of its two ends.
  static double gridY(QQuickItem* grid) { return grid->property("contentY").toDouble(); }
  // The content of a Qt grid needn't start at 0, and its margin lies before the origin: with
  // origin 0 and a top margin of 20, the top is at -20.
  static double gridTopY(QQuickItem* grid) {
    return grid->property("originY").toDouble() - grid->property("topMargin").toDouble();
  }
  // The largest scroll position that still fills the view. With origin 0, content 3000, bottom
  // margin 20 and height 800 it is 2220. The value grows as the feed pages, so it has to be read
  // again after each step.
  static double gridEndY(QQuickItem* grid) {
    return grid->property("originY").toDouble() + grid->property("contentHeight").toDouble() +
           grid->property("bottomMargin").toDouble() - grid->height();
  }
  // Scrolls to the end of `count` assets, a row or so a step, the feed paging as it goes; and back.
  void scrollToEnd(QQuickItem* grid, int count) {
    // Being at the end isn't enough, as the end moves when another page arrives; the row count
    // must be reached too. The half pixel allows for rounding, and the 400 steps keep a feed that
    // stops paging from looping forever.
    for (int step = 0; step < 400 && !(grid->property("count").toInt() >= count && gridY(grid) >= gridEndY(grid) - 0.5);
         ++step) {
      grid->setProperty("contentY", std::min(gridY(grid) + 150, gridEndY(grid)));
      f.pump(2);
    }
  }
  void scrollToTop(QQuickItem* grid) {
    for (int step = 0; step < 400 && gridY(grid) > gridTopY(grid) + 0.5; ++step) {
      grid->setProperty("contentY", std::max(gridY(grid) - 150, gridTopY(grid)));
      f.pump(2);
    }
  }
  // Calls the card's own QML function, so a test can start an action without opening the menu. A
  // QML function takes its arguments as QVariant, hence the wrapping of the enum's number.
  void act(QQuickItem* card, scenes::MenuAction action) {
    ASSERT_TRUE(QMetaObject::invokeMethod(card, "act", Q_ARG(QVariant, static_cast<int>(action))));
    f.pump(20);
  }
  int toasts(QQuickItem* context) {
    // A context without a stack counts as no toasts.
    ToastStackModel* stack = ToastStackModel::forContext(context);
    return stack ? stack->count() : 0;
  }
  void click(QQuickItem* item) {
    ASSERT_TRUE(item);
    fakes::clickCentre(view.get(), item);
    f.pump(10);
  }
  // The click gives the field the focus that the key presses need. Characters go through Latin-1,
  // so text outside it can't be typed this way.
  void type(const char* field, const QString& text) {
    click(find(field));
    for (const QChar ch : text) QTest::keyClick(view.get(), ch.toLatin1());
    f.pump(5);
  }
  QString writePng(const QString& name, QColor colour) {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = files.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
  // A small real binary glTF: header, one JSON chunk.
  QString writeGlb(const QString& name) {
    QByteArray json = R"({"asset":{"version":"2.0"}})";
    while (json.size() % 4) json.append(' ');
    QByteArray out;
    // Writes the lowest byte first whatever the host's byte order: 2 becomes 02 00 00 00.
    auto u32 = [&out](quint32 v) {
      for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
    };
    u32(0x46546C67);
    u32(2);
    // The total covers three header words (12 bytes), two chunk words (8) and the JSON. The text
    // is 27 bytes long and is padded with a blank to 28, which gives 48. The padding has to come
    // before the sizes are written, or they would disagree with the data.
    u32(12 + 8 + json.size());
    u32(json.size());
    u32(0x4E4F534A);
    out.append(json);
    const QString path = files.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(out);
    return path;
  }
  // Counts every feed request since the fake started, so a test compares it with a number taken
  // earlier.
  int feedAsks() { return static_cast<int>(f.cloud->graphqlRequests("GetComposableFeedPeek").size()); }
  template <typename M>
  M* pageModelOf(QQuickItem* page) {
    return page ? page->property("pageModel").value<M*>() : nullptr;
  }

  QTemporaryDir files;
  // Counts from zero while names count from one: versionIdOf(1) is the version of "Asset 2". Needs
  // a seed first, as does composableIdOf.
  std::int64_t versionIdOf(int i) {
    return seeded["composable_version_ids"][static_cast<size_t>(i)].get<std::int64_t>();
  }
  std::int64_t composableIdOf(int i) { return seeded["composable_ids"][static_cast<size_t>(i)].get<std::int64_t>(); }
};

}  // namespace

TEST_F(AssetScreens, GridShowsEveryBadgeAtFiveAndFourColumns) {
  seedEveryLook();
  show(1300, 800);
  ASSERT_TRUE(settleCards(10)) << versionedCards();
  EXPECT_EQ(find("assetExploreGrid")->property("columns").toInt(), 5);
  // Looks the card up at each call, so the same lambda can be used again after the resize has
  // moved the cards.
  const auto sceneY = [&](const char* name) { return cardNamed(name)->mapToScene(QPointF(0, 0)).y(); };
  EXPECT_EQ(sceneY("Asset 5"), sceneY("Asset 1")) << "five cards in a row";
  EXPECT_GT(sceneY("Asset 6"), sceneY("Asset 1"));
  EXPECT_EQ(toasts(cards().front()), 0) << "failures older than 5 s at first load raise no toast";
  using B = AssetCardModel::Badge;
  struct Look {
    const char* name;
    AssetCardModel::Badge badge;
    bool url;
    bool ownBackground;
  };
  // Each row follows from the seed entry at the same place. "Asset 2" has builder 0.9.0 and so
  // needs reprocessing; "Asset 8" has a text that is no version and shows nothing. A colour that
  // doesn't parse leaves hasBackground false, exactly like a missing one.
  const Look looks[] = {
      {"Asset 1", B::None, true, true},
      {"Asset 2", B::NeedsReprocessing, false, false},
      {"Asset 3", B::Building, true, true},
      {"Asset 4", B::Building, false, false},  // "#zzz" falls back to the surface colour
      {"Asset 5", B::Cancelled, true, true},
      {"Asset 6", B::Failed, false, true},
      {"Asset 7", B::None, true, false},   // a scene-build failure shows no badge
      {"Asset 8", B::None, true, true},    // a builder version that is no version: no overlay
      {"Asset 10", B::None, true, false},  // "#" alone is no colour
  };
  for (const Look& l : looks) {
    QQuickItem* card = cardNamed(l.name);
    ASSERT_TRUE(card) << l.name;
    AssetCardModel* m = modelOf(card);
    EXPECT_EQ(m->state().badge, l.badge) << l.name << ": " << fakes::enumKey(m->state().badge);
    EXPECT_EQ(!m->state().thumbnailUrl.isEmpty(), l.url) << l.name;
    EXPECT_EQ(m->state().hasBackground, l.ownBackground) << l.name;
    EXPECT_TRUE(m->state().menuAllowed) << l.name << ": the signed-in account owns it";
  }
  // The testing stage this asset was seeded with, the third of five steps that begin at 0.
  EXPECT_EQ(modelOf(cardNamed("Asset 3"))->state().progress, 0.4);
  // Licence marks for published assets whose licence has one; the images load from the resources.
  using Mark = AssetCardModel::LicenseMark;
  // "Asset 5" is published, but under an editorial licence, so it is as unmarked as the private
  // "Asset 2".
  const std::pair<const char*, Mark> licences[] = {{"Asset 1", Mark::CcZero},
                                                   {"Asset 2", Mark::Unmarked},
                                                   {"Asset 3", Mark::Cc},
                                                   {"Asset 5", Mark::Unmarked},
                                                   {"Asset 9", Mark::CcZero}};
  for (const auto& [name, mark] : licences) {
    EXPECT_EQ(modelOf(cardNamed(name))->state().licenseMark, mark)
        << name << ": " << fakes::enumKey(modelOf(cardNamed(name))->state().licenseMark);
  }
  for (const char* mark : {"assetLicenseIcon", "assetAnimationIcon", "assetAudioIcon"}) {
    const auto shown = fakes::findAllInWindow(view.get(), mark);
    ASSERT_FALSE(shown.empty()) << mark;
    for (QQuickItem* image : shown) {
      // Status 1 is what a QML Image reports once its source is loaded. The width check after it
      // makes sure that the loaded image has a size.
      ASSERT_TRUE(f.pumpUntil([&] { return image->property("status").toInt() == 1; }, 200)) << mark << " not loaded";
      EXPECT_GT(image->property("implicitWidth").toDouble(), 0) << mark;
    }
  }
  // Assets 1, 3 and 9, the ones whose licence has a mark.
  EXPECT_EQ(fakes::findAllInWindow(view.get(), "assetLicenseIcon").size(), 3u);
  EXPECT_TRUE(find("assetCube"));
  EXPECT_TRUE(find("needsReprocessingOverlay"));
  EXPECT_TRUE(find("assetFailedSpinner"));
  EXPECT_TRUE(find("assetCancelledIcon"));
  EXPECT_TRUE(find("assetBuildingSpinner"));
  EXPECT_TRUE(find("assetAnimationIcon"));
  EXPECT_TRUE(find("assetAudioIcon"));
  shot("assets_grid_full_5_columns");

  // The narrower window drops the fifth column, so "Asset 5", in the first row until now, moves
  // down to the second.
  view->resize(1152, 720);
  f.pump(20);
  EXPECT_EQ(find("assetExploreGrid")->property("columns").toInt(), 4);
  EXPECT_GT(sceneY("Asset 5"), sceneY("Asset 1"));
  shot("assets_grid_full_4_columns");
}

// The grid keeps its cards and gives a card scrolled out the asset of one scrolling in: after a
// scroll to the end of 60 assets and back, every card on screen shows its own asset (name,
// thumbnail address, badge), and far fewer cards exist than assets.
TEST_F(AssetScreens, CardsScrolledFarAndBackShowTheirOwnAsset) {
  constexpr int kCount = 60;
  Json urls = Json::array();
  for (int i = 0; i < kCount; ++i) {
    // The row's index is part of the address, so a card that kept another asset's thumbnail can be
    // told from its text.
    urls.push_back(f.cloud->signedDownloadUrl(QStringLiteral("thumbs/own-%1.png").arg(i)).toStdString());
  }
  // Every third asset builds: its card carries the ring, the others none.
  seed({{"count", kCount},
        {"thumbnail_urls", urls},
        {"statuses", Json::array({kDefault, kDefault, buildingAt("BuildingComposableBuildingStage")})}});
  show(1300, 800);
  ASSERT_TRUE(settleCards(10));
  QQuickItem* feedGrid = find("feedGrid");
  ASSERT_TRUE(feedGrid);
  // Takes only cards that lie wholly inside the window; those cut off at an edge are left out, as
  // their loading and visible part depend on the scroll position.
  const auto onScreen = [&] {
    std::vector<QQuickItem*> shown;
    const QRectF window(0, 0, view->width(), view->height());
    for (QQuickItem* card : cards()) {
      if (window.contains(card->mapRectToScene(QRectF(0, 0, card->width(), card->height())))) shown.push_back(card);
    }
    return shown;
  };
  const auto settled = [&] {
    const auto shown = onScreen();
    // Fewer than ten whole cards means the grid is still filling. Without this an empty grid would
    // count as settled.
    if (shown.size() < 10) return false;
    for (QQuickItem* card : shown) {
      if (modelOf(card)->state().form != AssetCardModel::Form::Versioned) return false;
    }
    return true;
  };
  const auto expectOwnAssets = [&](const char* where) {
    ASSERT_TRUE(f.pumpUntil(settled, 3000)) << where << "\n" << severeText();
    f.pump(10);
    for (QQuickItem* card : onScreen()) {
      // Rows count from zero. Row 7 must show "Asset 8", thumbnail "own-7" and no badge, as 7 % 3
      // is 1; row 8 shows "Asset 9" and builds, as 8 % 3 is 2.
      const int i = card->property("rowIndex").toInt();
      AssetCardModel* m = modelOf(card);
      EXPECT_EQ(m->state().name, QStringLiteral("Asset %1").arg(i + 1)) << where << " row " << i;
      EXPECT_TRUE(m->state().thumbnailUrl.contains(QStringLiteral("thumbs/own-%1.png").arg(i)))
          << where << " row " << i;
      EXPECT_EQ(m->state().badge, i % 3 == 2 ? AssetCardModel::Badge::Building : AssetCardModel::Badge::None)
          << where << " row " << i;
    }
    // A card taken again for a row measures itself in its new place; one put away counts as out of view.
    for (QQuickItem* card : fakes::findAllInWindow(view.get(), "assetCard", false)) {
      QQuickItem* detector = nullptr;
      fakes::eachWindowItem(card, [&](QQuickItem* i) {
        if (i->objectName() == "visibilityDetector") detector = i;
      });
      ASSERT_TRUE(detector) << where;
      const std::vector<QQuickItem*> shown = onScreen();
      const bool inView = card->isVisible() && std::find(shown.begin(), shown.end(), card) != shown.end();
      // A card wholly in view must report 1 and a hidden one 0. A card that is visible but cut off
      // has some fraction between, which isn't checked.
      if (inView || !card->isVisible()) {
        EXPECT_DOUBLE_EQ(detector->property("visibleFraction").toDouble(), inView ? 1.0 : 0.0)
            << where << " row " << card->property("rowIndex").toInt();
      }
    }
  };
  // The header above the cards and each building card's ring, by row, as drawn now.
  const auto drawnHeaderAndRings = [&] {
    // Every part is cut from one grab of the window, so the header and the rings show the same
    // moment. The key is the card's row, and -1, which no row has, stands for the header.
    const QImage all = view->grabWindow();
    std::map<int, QImage> parts;
    // Starts at the window's bottom and moves up to the highest card, so the header part ends
    // where the cards begin.
    qreal cardsTop = view->height();
    for (QQuickItem* card : onScreen()) {
      cardsTop = std::min(cardsTop, card->mapToScene(QPointF(0, 0)).y());
      fakes::eachWindowItem(card, [&](QQuickItem* i) {
        if (i->objectName() != "buildingIcon") return;
        // The ring is found as the icon's grandparent, so this depends on how the badge is nested
        // in QML.
        QQuickItem* ring = i->parentItem()->parentItem();
        parts[card->property("rowIndex").toInt()] =
            all.copy(ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height())).toAlignedRect());
      });
    }
    parts[-1] = all.copy(0, 0, all.width(), int(cardsTop));
    return parts;
  };
  expectOwnAssets("at the top");
  const std::map<int, QImage> atTop = drawnHeaderAndRings();
  // Ten cards fit in whole, rows 0 to 9, and of these rows 2, 5 and 8 are building. A window size
  // that fits another number of rows changes this count.
  ASSERT_EQ(atTop.size(), 4u) << "the header and three rings";
  scrollToEnd(feedGrid, kCount);
  ASSERT_EQ(feedGrid->property("count").toInt(), kCount);
  expectOwnAssets("at the end");
  // All cards are counted, hidden ones too: one card per asset would make 60.
  EXPECT_LT(fakes::findAllInWindow(view.get(), "assetCard", false).size(), 40u)
      << "cards are reused, not built per asset";
  scrollToTop(feedGrid);
  expectOwnAssets("back at the top");
  // The reused cards draw their icons where they are now: no stray hammer over the header, each
  // ring with its own.
  const std::map<int, QImage> back = drawnHeaderAndRings();
  ASSERT_EQ(back.size(), atTop.size());
  // The pictures are compared pixel for pixel, so an icon left at its old place shows up even when
  // every model is right.
  for (const auto& [row, image] : atTop) EXPECT_TRUE(back.at(row) == image) << "row " << row << " (-1: the header)";
  shot("assets_grid_after_scrolling_back");
}

// Assets without thumbnails show the grey cube, drawn as a shape: scrolled to the end and back,
// the cards reused under other cells redraw theirs.
TEST_F(AssetScreens, CardsWithoutThumbnailsScrollToTheEndAndBack) {
  constexpr int kCount = 60;
  // No thumbnail addresses are given, so the cards fall back to the cube.
  seed({{"count", kCount}});
  show(1300, 800);
  ASSERT_TRUE(settleCards(10));
  QQuickItem* feedGrid = find("feedGrid");
  ASSERT_TRUE(feedGrid);
  scrollToEnd(feedGrid, kCount);
  ASSERT_EQ(feedGrid->property("count").toInt(), kCount);
  scrollToTop(feedGrid);
  // Waits for visible cubes again, at least two rows of five, since a reused card may need a
  // moment to draw its shape.
  ASSERT_TRUE(f.pumpUntil([&] { return fakes::findAllInWindow(view.get(), "assetCube").size() >= 10; }, 3000));
}

// A card's menu, opened and then scrolled away from, closes: once its card is out of view (still
// showing its asset), once its card went on to another asset, and for the grid's first card,
// which the grid keeps however far it scrolls; back at the top no menu shows.
TEST_F(AssetScreens, AnOpenCardMenuClosesWhenItsCardLeavesTheView) {
  constexpr int kCount = 60;
  Json urls = Json::array();
  for (int i = 0; i < kCount; ++i) {
    urls.push_back(f.cloud->signedDownloadUrl(QStringLiteral("thumbs/menu-%1.png").arg(i)).toStdString());
  }
  seed({{"count", kCount}, {"thumbnail_urls", urls}, {"builder_versions", Json::array({"3.4.1"})}});
  show(1300, 800);
  ASSERT_TRUE(settleCards(10));
  QQuickItem* feedGrid = find("feedGrid");
  ASSERT_TRUE(feedGrid);
  const auto y = [&] { return gridY(feedGrid); };
  const auto topY = [&] { return gridTopY(feedGrid); };
  const auto endY = [&] { return gridEndY(feedGrid); };
  // Looks through hidden cards too, as a menu could stay open on a card the grid has put away. The
  // menu is searched for as a QObject child because a popup isn't one of the card's visual items.
  const auto anyMenuShown = [&] {
    for (QQuickItem* card : fakes::findAllInWindow(view.get(), "assetCard", false)) {
      for (QObject* menu : card->findChildren<QObject*>("assetCardMenu")) {
        if (menu->property("visible").toBool()) return true;
      }
    }
    return false;
  };
  // The sign of the step sets the direction. The position is held between the two ends, which are
  // read afresh each time because paging moves the lower one, and the loop gives up after 400
  // steps.
  const auto scrollTo = [&](const std::function<bool()>& there, double step) {
    for (int i = 0; i < 400 && !there(); ++i) {
      feedGrid->setProperty("contentY", std::clamp(y() + step, topY(), endY()));
      f.pump(2);
    }
  };
  struct Case {
    const char* name;
    const char* asset;
    bool far;  // to the end of the feed and back, not just past the card
  };
  // The near case leaves the card with its asset, so the menu must close because of visibility
  // alone. The far cases go to the end of the feed, where a card may have been given another
  // asset.
  const Case cases[] = {
      {"card just out of view", "Asset 2", false},
      {"card rebound far away", "Asset 3", true},
      {"the grid's first card, scrolled far", "Asset 1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // After the last case's scroll the card may still be loading, and the right click below needs
    // a card that allows its menu.
    ASSERT_TRUE(f.pumpUntil(
        [&] {
          QQuickItem* card = cardNamed(c.asset);
          return card && modelOf(card)->state().menuAllowed;
        },
        3000));
    // A QPointer turns null if the grid destroys the card during the scroll, which the near case
    // then catches with an ASSERT instead of reading a dead item.
    const QPointer<QQuickItem> card = cardNamed(c.asset);
    QQuickItem* button = card->findChild<QQuickItem*>("assetVersionedCard");
    ASSERT_TRUE(button);
    QTest::mouseClick(view.get(), Qt::RightButton, {}, button->mapToScene(QPointF(40, 40)).toPoint());
    f.pump(20);
    const QPointer<QObject> menu = card->findChild<QObject*>("assetCardMenu");
    ASSERT_TRUE(menu);
    // Proves that the menu was open, without which the checks for a closed menu would pass for
    // nothing.
    ASSERT_TRUE(menu->property("visible").toBool());
    if (c.far) {
      scrollTo([&] { return feedGrid->property("count").toInt() >= kCount && y() >= endY() - 0.5; }, 150);
      EXPECT_FALSE(anyMenuShown()) << "at the end";
    } else {
      // Just past the card's bottom: its cell is kept, its card still shows its asset.
      scrollTo([&] { return card->mapToItem(feedGrid, QPointF(0, card->height())).y() < 0; }, 40);
      f.pump(5);
      ASSERT_TRUE(card);
      EXPECT_EQ(modelOf(card)->state().name, c.asset);
      EXPECT_FALSE(menu->property("visible").toBool());
    }
    scrollTo([&] { return y() <= topY() + 0.5; }, -150);
    f.pump(10);
    // Checked again at the top, because a menu that was merely hidden with its card would come
    // back with it.
    EXPECT_FALSE(anyMenuShown()) << "back at the top";
  }
}

TEST_F(AssetScreens, LoadingEmptyAndErrorPanels) {
  seed({{"count", 0}});
  // The hold is set before the tab is shown, or the first request would be answered before the
  // spinner could be seen.
  f.cloud->holdNext("/graphql#GetComposableFeedPeek", 1);
  show();
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->heldCount() == 1; }));
  ASSERT_TRUE(f.pumpUntil([&] { return find("feedSpinner", false) != nullptr; }))
      << "the spinner, once its delay is past";
  shot("assets_grid_loading", {.accepting = {"feedSpinner"}});
  // The result says how many requests were let go; 1 confirms that the first page alone was
  // waiting.
  ASSERT_EQ(f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(f.pumpUntil([&] { return grid()->feed()->status() == PagedFeedModel::FeedStatus::NoItemsFound; }, 2000));
  shot("assets_grid_empty");

  f.cloud->failNext("/graphql#GetComposableFeedPeek", 2, 500);
  // A new search starts a feed with a first page of its own, so its failures lead to the
  // first-page error and not to the empty panel still showing from before.
  grid()->submitSearch("lamp");
  ASSERT_TRUE(
      f.pumpUntil([&] { return grid()->feed()->status() == PagedFeedModel::FeedStatus::FirstPageError; }, 2000));
  shot("assets_grid_error");
}

TEST_F(AssetScreens, SearchOnEnterNarrowsTheGrid) {
  seed({{"count", 6}});
  // Goes around seed(), which would replace the six assets already there. The first id puts the
  // two chairs in a number range of their own.
  f.cloud->control("assets/seed", {{"count", 2}, {"first_id", 95000}, {"name_prefix", "Red Chair"}});
  show();
  ASSERT_TRUE(settleCards(8));
  QQuickItem* field = find("assetSearchField");
  ASSERT_TRUE(field);
  field->forceActiveFocus();
  // Setting the text changes the field without submitting it; the Return key below does that. The
  // leading blank must be gone from the request id afterwards.
  field->setProperty("text", QStringLiteral(" red chair"));
  f.pump(10);
  EXPECT_EQ(grid()->requestId(), "scene-feed-global-null") << "typing alone changes nothing";
  QTest::keyClick(view.get(), Qt::Key_Return);
  // Both counts are needed: six more cards would mean the old grid is still there, and two cards
  // may not yet have loaded their versions.
  ASSERT_TRUE(f.pumpUntil([&] { return cards().size() == 2 && versionedCards() == 2; }, 3000)) << cards().size();
  EXPECT_EQ(grid()->requestId(), "scene-feed-global-red chair");
}

TEST_F(AssetScreens, MenusByStatus) {
  seedEveryLook();
  show();
  ASSERT_TRUE(settleCards(10));
  const std::pair<const char*, const char*> shots[] = {
      {"Asset 1", "asset_menu_default"},
      {"Asset 3", "asset_menu_building"},
      {"Asset 5", "asset_menu_cancelled"},
      {"Asset 6", "asset_menu_failed"},
  };
  for (const auto& [name, shotName] : shots) {
    QQuickItem* card = cardNamed(name);
    QQuickItem* button = card->findChild<QQuickItem*>("assetVersionedCard");
    ASSERT_TRUE(button);
    // A point near the card's top left corner, where the right click still lands on the card
    // itself.
    const QPoint at = button->mapToScene(QPointF(40, 40)).toPoint();
    QTest::mouseClick(view.get(), Qt::RightButton, {}, at);
    f.pump(20);
    QObject* menu = card->findChild<QObject*>("assetCardMenu");
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->property("visible").toBool()) << name;
    shot(shotName);
    // Closed before the next round, so that one menu doesn't cover the next card or show up in its
    // picture.
    QMetaObject::invokeMethod(menu, "close");
    f.pump(10);
  }
}

TEST_F(AssetScreens, RegenerateDialogStartsCheckedAndSendsTheChoice) {
  // The splat makes this a regeneration, which asks first through the dialog; the failure test
  // below seeds none and generates without one.
  seed({{"count", 1}, {"with_splat", true}});
  show();
  ASSERT_TRUE(settleCards(1));
  QQuickItem* card = cards().front();

  act(card, scenes::MenuAction::RegenerateStudioPreview);
  QQuickItem* box = find("rerenderCheckBox");
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->property("checked").toBool());
  shot("regenerate_splat_dialog");
  // Unchecked, cancelled, opened again: checked again, and nothing was asked.
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, box->mapToScene(QPointF(12, box->height() / 2)).toPoint());
  f.pump(10);
  EXPECT_FALSE(box->property("checked").toBool());
  QQuickItem* cancel = find("cancelButton");
  fakes::clickCentre(view.get(), cancel);
  f.pump(40);
  // Opens the dialog again after it was unchecked and cancelled. Were the choice kept between
  // openings, the box would now be unchecked.
  act(card, scenes::MenuAction::RegenerateStudioPreview);
  box = find("rerenderCheckBox");
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->property("checked").toBool());

  QQuickItem* confirm = find("confirmButton");
  // The point is worked out once, before the first press, because the button may be on its way out
  // when the second press comes.
  const QPoint at = confirm->mapToScene(QPointF(confirm->width() / 2, confirm->height() / 2)).toPoint();
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, at);
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, at);  // a second press while it closes calls nothing
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->graphqlRequests("RegenerateSplat").size() >= 1; }, 2000));
  f.pump(40);

  // The second time unchecked: rerender false.
  act(card, scenes::MenuAction::RegenerateStudioPreview);
  // The box and the button are looked up again, as the earlier pointers belong to a dialog that
  // has since closed.
  box = find("rerenderCheckBox");
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, box->mapToScene(QPointF(12, box->height() / 2)).toPoint());
  f.pump(10);
  confirm = find("confirmButton");
  fakes::clickCentre(view.get(), confirm);
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->graphqlRequests("RegenerateSplat").size() >= 2; }, 2000));
  f.pump(40);

  const auto sent = f.cloud->graphqlRequests("RegenerateSplat");
  // Exactly two: one per confirmed dialog. A third would mean that the second press, or the
  // cancelled dialog, had sent something.
  ASSERT_EQ(sent.size(), 2);
  std::vector<bool> rerender;
  for (const auto& r : sent) {
    const Json in = Json::parse(r.body.toStdString())["variables"]["regenerate_splat_in"];
    EXPECT_EQ(in["composable_uid"], modelOf(card)->uid().toStdString());
    rerender.push_back(in["rerender"].get<bool>());
  }
  // Requests are in the order sent: first the box as it came, checked, then unchecked.
  EXPECT_EQ(rerender, (std::vector<bool>{true, false}));
}

TEST_F(AssetScreens, StudioPreviewFailureSaysSo) {
  seed({{"count", 1}});
  show();
  ASSERT_TRUE(settleCards(1));
  QQuickItem* card = cards().front();
  // Set before the action, so that the one request it sends is the one that fails.
  f.cloud->failNext("/graphql#GenerateSplat", 1, 500);
  act(card, scenes::MenuAction::GenerateStudioPreview);
  ASSERT_TRUE(f.pumpUntil([&] { return toasts(card) == 1; }, 2000));
  EXPECT_TRUE(ToastStackModel::forContext(card)
                  ->message(ToastStackModel::forContext(card)
                                ->data(ToastStackModel::forContext(card)->index(0), ToastStackModel::HandleRole)
                                .toInt())
                  .startsWith("Failed to generate splat"));
}

TEST_F(AssetScreens, VersionFailingWhileShownRaisesOneToast) {
  seed({{"count", 1}, {"statuses", Json::array({buildingAt("BuildingComposableBuildingStage")})}});
  show();
  ASSERT_TRUE(settleCards(1));
  QQuickItem* card = cards().front();
  EXPECT_EQ(modelOf(card)->state().badge, AssetCardModel::Badge::Building);
  EXPECT_EQ(toasts(card), 0);

  // The service changes the version with push "none" and the test hands the answer to the
  // version's holder itself, so the card hears of the failure at a known point and not whenever an
  // event arrives.
  auto fail = [&](const char* message) {
    const Json answer =
        f.cloud->control("composable-versions/update", {{"composable_version_id", versionIdOf(0)},
                                                        {"push", "none"},
                                                        {"diff",
                                                         {{"status",
                                                           {{"status_type", "FailedComposableVersionStatus"},
                                                            {"error", "AssetBuildComposableVersionFailed"},
                                                            {"message", message},
                                                            {"stack_trace", nullptr}}}}}});
    // As the event dispatcher hands a full update to the holder.
    c->notifier(composableVersionStateControllerProvider(versionIdOf(0)))
        .fullUpdate(ComposableVersion::fromJson(answer.at("composable_version")));
    f.pump(40);
  };
  fail("Mesh has no faces.");
  EXPECT_EQ(modelOf(card)->state().badge, AssetCardModel::Badge::Failed);
  EXPECT_EQ(toasts(card), 1);
  // The message differs from the first, so the card does get changed data; it stays quiet because
  // the version had already failed.
  fail("Mesh has no faces, again.");
  EXPECT_EQ(toasts(card), 1) << "a failure already reported raises no second toast";
  ASSERT_TRUE(find("assetErrorToast"));
  EXPECT_FALSE(find("openFullErrorButton")) << "no stack trace, nothing more to open";
  shot("asset_build_failed_toast");
}

// The toast keeps the whole error itself: cut to 300 characters on the card, all of it in the
// full error dialog, even once the card that raised it is gone.
TEST_F(AssetScreens, BuildFailureToastOpensTheWholeErrorAfterTheCardIsGone) {
  seed({{"count", 1}, {"statuses", Json::array({buildingAt("BuildingComposableBuildingStage")})}});
  show();
  ASSERT_TRUE(settleCards(1));
  QQuickItem* card = cards().front();
  // Copied now, because the card is destroyed further down while the identifiers at the end still
  // need the uid.
  const QString composableUid = modelOf(card)->uid();
  QString message;
  while (message.size() < 300) message += QStringLiteral("Mesh 'Oak chair' has %1 loose faces. ").arg(message.size());
  // Cut to 300 and given one more character, the message is 301 long. The toast must drop exactly
  // the "!", and the dialog must still have it.
  message = message.left(300) + QStringLiteral("!");
  ASSERT_EQ(message.size(), 301);
  const std::string trace =
      "Traceback (most recent call last):\n  File \"build.py\", line 12, in <module>\n    bake(mesh)\n"
      "ValueError: mesh has loose faces";
  const Json answer =
      f.cloud->control("composable-versions/update", {{"composable_version_id", versionIdOf(0)},
                                                      {"push", "none"},
                                                      {"diff",
                                                       {{"status",
                                                         {{"status_type", "FailedComposableVersionStatus"},
                                                          {"error", "AssetBuildComposableVersionFailed"},
                                                          {"message", message.toStdString()},
                                                          {"stack_trace", trace}}}}}});
  // Kept for its uid and content version, which the dialog's identifiers are compared with later.
  const ComposableVersion failed = ComposableVersion::fromJson(answer.at("composable_version"));
  c->notifier(composableVersionStateControllerProvider(versionIdOf(0))).fullUpdate(failed);
  ASSERT_TRUE(f.pumpUntil([&] { return find("assetErrorToast") != nullptr; }, 1000));
  f.pump(40);  // the toast's entrance

  QQuickItem* toast = find("assetErrorToast");
  EXPECT_EQ(toast->findChild<QQuickItem*>("toastTitle")->property("text").toString(), "Asset Build Failed");
  EXPECT_EQ(toast->findChild<QQuickItem*>("toastMessage")->property("text").toString(), message.left(300));
  ASSERT_TRUE(find("openFullErrorButton"));
  shot("asset_toast_failed");

  // The asset goes (deleted elsewhere), and its card with it.
  const Json gone = f.cloud->control("composables/update",
                                     {{"composable_id", composableIdOf(0)},
                                      {"changes", {{"status", {{"status_type", "PendingDeleteComposableStatus"}}}}},
                                      {"as", "none"}});
  // The pending-delete status reaches the asset's holder as an event would bring it, and the grid
  // drops the card on seeing it.
  c->notifier(composableStateControllerProvider(composableIdOf(0)))
      .fullUpdate(Composable::fromJson(gone.at("composable")));
  ASSERT_TRUE(f.pumpUntil([&] { return cards().empty(); }, 1000));
  f.pump(20);
  // The tab serves as the context from here on, since the card that raised the toast no longer
  // exists.
  ASSERT_EQ(toasts(find("assetsTab")), 1) << "the toast stays";

  click(find("openFullErrorButton"));
  ASSERT_TRUE(f.pumpUntil([&] { return find("dialogMessage") != nullptr; }, 1000));
  f.pump(20);
  // Looked up as a QObject, since a popup isn't a visual item that the window search would find;
  // its text item is, and is found by name.
  QObject* dialog = view->contentItem()->findChild<QObject*>("fullErrorDialog");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->property("title").toString(), "Asset Build Failed");
  EXPECT_EQ(dialog->property("message").toString(), message);
  EXPECT_EQ(find("dialogMessage")->property("text").toString(), message);
  EXPECT_EQ(dialog->property("stackTrace").toString().toStdString(), trace);
  EXPECT_TRUE(find("dialogTrace"));
  EXPECT_EQ(dialog->property("identifiers").toString(), "c-" + composableUid + "\ncv-" +
                                                            QString::fromStdString(failed.uid) + "-" +
                                                            QString::number(failed.contentVersion));
  shot("asset_toast_full_error");
  click(find("cancelButton"));
  ASSERT_TRUE(f.pumpUntil([&] { return find("dialogMessage") == nullptr; }, 1000));
  EXPECT_EQ(toasts(find("assetsTab")), 1) << "opening the full error leaves the toast";

  click(find("toastClose"));
  // The stack's count falls at once, while the drawn toast may take a moment to go, so its item is
  // waited for separately.
  EXPECT_EQ(toasts(find("assetsTab")), 0);
  ASSERT_TRUE(f.pumpUntil([&] { return find("assetErrorToast") == nullptr; }, 1000));
}

TEST_F(AssetScreens, AssetDeletedElsewhereLeavesAndStaysGone) {
  seed({{"count", 3}});
  show();
  ASSERT_TRUE(settleCards(3));
  const Json answer = f.cloud->control("composables/update",
                                       {{"composable_id", composableIdOf(1)},
                                        {"changes", {{"status", {{"status_type", "PendingDeleteComposableStatus"}}}}},
                                        {"as", "none"}});
  ASSERT_TRUE(answer.contains("composable")) << answer.dump();
  c->notifier(composableStateControllerProvider(composableIdOf(1)))
      .fullUpdate(Composable::fromJson(answer["composable"]));
  ASSERT_TRUE(f.pumpUntil([&] { return cards().size() == 2; }, 1000));
  // The count alone could hide a mix-up, so the name confirms that the right one of the three
  // left.
  EXPECT_FALSE(cardNamed("Asset 2"));

  // Back on the tab (hidden, then shown): the feed refreshes from the network, which still lists
  // it (the service drops it later); the feed keeps it out.
  const int asked = f.cloud->graphqlRequests("GetComposableFeedPeek").size();
  // Looked up with visibleOnly false: once hidden, the tab would not be found by the default
  // search, and could not be shown again.
  find("assetsTab", false)->setVisible(false);
  f.pump(5);
  find("assetsTab", false)->setVisible(true);
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->graphqlRequests("GetComposableFeedPeek").size() > asked; }, 1000));
  // Gives the refreshed page time to reach the grid. Checking right after the request was sent
  // would pass before the answer could bring the asset back.
  f.pump(60);
  EXPECT_EQ(cards().size(), 2u);
  EXPECT_FALSE(cardNamed("Asset 2"));
}

TEST_F(AssetScreens, NewAssetFromThePlusButtonJoinsTheGridAfterTheRefresh) {
  seed({{"count", 2}});
  show();
  ASSERT_TRUE(settleCards(2));

  // Cancelled: the page goes and the feed is not asked again.
  click(find("newAssetButton"));
  ASSERT_TRUE(find("newAssetPage"));
  int asked = feedAsks();
  click(find("cancelButton"));
  ASSERT_TRUE(f.pumpUntil([&] { return !find("newAssetPage"); }, 200));
  // Waits longer than a refresh takes to start after a creation, so an unwanted request would have
  // been sent by the time the count is compared.
  f.pump(300);
  EXPECT_EQ(feedAsks(), asked);

  click(find("newAssetButton"));
  QQuickItem* page = find("newAssetPage");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->width(), view->width()) << "the page fills the window";
  EXPECT_EQ(page->height(), view->height());
  auto* m = pageModelOf<NewAssetPageModel>(page);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->state().srcState, NewAssetPageModel::SrcState::Waiting);
  ASSERT_TRUE(fakes::dropFileOn(view.get(), find("modelDropZone"), writeGlb("oak_chair.glb")));
  // The upload runs on its own after the drop, and the create button depends on it as well as on
  // the fields below.
  ASSERT_TRUE(f.pumpUntil([&] { return m->state().srcState == NewAssetPageModel::SrcState::Complete; }, 2000))
      << fakes::enumKey(m->state().srcState);
  type("nameField", "Oak chair");
  type("descriptionField", "A chair");
  click(find("thumbnailSwitch"));
  ASSERT_TRUE(m->state().thumbnailEnabled);
  // The colour matters later: 168, 184 and 200 are A8, B8 and C8 in hex, so the background worked
  // out from this one-colour picture must be sent as "#A8B8C8".
  ASSERT_TRUE(fakes::dropFileOn(view.get(), find("thumbnailDropZone"), writePng("oak.png", QColor(168, 184, 200))));
  ASSERT_TRUE(
      f.pumpUntil([&] { return m->state().thumbnailState == NewAssetPageModel::ThumbnailState::UploadComplete; }, 2000))
      << fakes::enumKey(m->state().thumbnailState);
  ASSERT_TRUE(m->state().createEnabled);
  shot("assets_new_asset_page_ready");

  // Taken again just before creating, so that the refresh is counted from here.
  asked = feedAsks();
  click(find("createButton"));
  ASSERT_TRUE(f.pumpUntil([&] { return !find("newAssetPage"); }, 2000));
  const auto sent = f.cloud->graphqlRequests("CreateComposable");
  ASSERT_EQ(sent.size(), 1);
  const Json in = Json::parse(sent[0].body.toStdString())["variables"]["composable_in"];
  EXPECT_EQ(in["name"], "Oak chair");
  const Json asset = in["composable_type_in"]["asset_type"];
  EXPECT_EQ(asset["description"], "A chair");
  EXPECT_EQ(asset["background_hex"], "#A8B8C8");
  // Both slot ids in the request must belong to files that really reached the fake cloud, the
  // model here and the thumbnail below.
  EXPECT_TRUE(f.cloud->uploadedKey(QString::fromStdString(asset["gltf_src_upload_slot_uid"].get<std::string>())));
  EXPECT_TRUE(f.cloud->uploadedKey(QString::fromStdString(asset["thumbnail_upload_slot_uid"].get<std::string>())));

  // The grid asks again a second later, not before, and shows the new asset first.
  f.pump(150);
  EXPECT_EQ(feedAsks(), asked);
  EXPECT_FALSE(cardNamed("Oak chair"));
  ASSERT_TRUE(f.pumpUntil([&] { return cardNamed("Oak chair") != nullptr && cards().size() == 3; }, 400))
      << cards().size();
  // Exactly one more request: the creation asks the feed again once and not repeatedly.
  EXPECT_EQ(feedAsks(), asked + 1);
  EXPECT_EQ(modelOf(cards().front())->state().name, "Oak chair");
  ASSERT_TRUE(f.pumpUntil(
      [&] { return modelOf(cardNamed("Oak chair"))->state().form == AssetCardModel::Form::Versioned; }, 1000));
  EXPECT_EQ(modelOf(cardNamed("Oak chair"))->state().badge, AssetCardModel::Badge::Building);
  shot("assets_grid_after_new_asset");
}

TEST_F(AssetScreens, TheCardMenuOpensTheUpdatePagesForTheShownVersion) {
  seed({{"count", 2}});
  show();
  ASSERT_TRUE(settleCards(2));
  QQuickItem* card = cardNamed("Asset 2");
  ASSERT_TRUE(card);

  act(card, scenes::MenuAction::Thumbnail);
  QQuickItem* page = find("thumbnailUpdatePage");
  ASSERT_TRUE(page);
  auto* thumb = pageModelOf<ThumbnailUpdatePageModel>(page);
  ASSERT_TRUE(thumb);
  // "Asset 2" is used because its index is 1: a page that took the first asset whatever card was
  // chosen would pass with "Asset 1".
  EXPECT_EQ(thumb->versionId(), versionIdOf(1));
  f.pump(60);
  shot("asset_thumbnail_page_from_card");
  ASSERT_TRUE(fakes::dropFileOn(view.get(), find("thumbnailDropBox"), writePng("new_thumb.png", QColor(96, 120, 136))));
  ASSERT_TRUE(f.pumpUntil([&] { return thumb->state().kind == ThumbnailUpdatePageModel::State::Updated; }, 2000))
      << fakes::enumKey(thumb->state().kind);
  const auto updates = f.cloud->graphqlRequests("UpdateComposableVersion");
  ASSERT_EQ(updates.size(), 1);
  EXPECT_EQ(Json::parse(updates[0].body.toStdString())["variables"]["uid"],
            "cv_seed_" + std::to_string(versionIdOf(1)));
  // It closes a second after; the feed is asked again 2 s after that.
  ASSERT_TRUE(f.pumpUntil([&] { return !find("thumbnailUpdatePage"); }, 400));
  // Counted once the page is closed and before the delayed refresh, so the next line waits for
  // that refresh and not for an earlier request.
  const int asked = feedAsks();
  ASSERT_TRUE(f.pumpUntil([&] { return feedAsks() > asked; }, 600));

  // Looked up again, as the refresh may have given the asset another card.
  card = cardNamed("Asset 2");
  ASSERT_TRUE(card);
  act(card, scenes::MenuAction::UpdateSource);
  page = find("sourceUpdatePage");
  ASSERT_TRUE(page);
  auto* source = pageModelOf<SourceUpdatePageModel>(page);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->versionId(), versionIdOf(1));
  EXPECT_EQ(page->property("composableId").toLongLong(), composableIdOf(1));
  f.pump(60);
  shot("asset_source_page_from_card");
  ASSERT_TRUE(fakes::dropFileOn(view.get(), find("sourceDropBox"), writeGlb("new_model.glb")));
  ASSERT_TRUE(f.pumpUntil([&] { return source->state().kind == SourceUpdatePageModel::State::Updated; }, 2000))
      << fakes::enumKey(source->state().kind);
  // A new source goes out as a plain request that creates a version, unlike the thumbnail, which
  // updates the existing one through GraphQL. So the body must name both the asset and the version
  // it starts from.
  const auto creates = f.cloud->requests(QStringLiteral("/composable-api/v2/composable-versions/create"));
  ASSERT_EQ(creates.size(), 1);
  const Json body = Json::parse(creates[0].body.toStdString());
  EXPECT_EQ(body["composable_id"], composableIdOf(1));
  EXPECT_EQ(body["composable_type_in"]["asset_type"]["from_composable_version_id"], versionIdOf(1));
  // Closed, the source-replacement holder is reset.
  ASSERT_TRUE(f.pumpUntil([&] { return !find("sourceUpdatePage"); }, 400));
  f.pump(5);
  // The upload holder is shared through the container, so a state left over from this page would
  // meet the next one that opens.
  EXPECT_TRUE(c->read(assetUploadProvider).is<asset_upload_state::Uninitialized>());
}

}  // namespace assets_screens_test
