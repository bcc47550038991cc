/*
 * Loads small host QML files into a real window, over a container made from a signed-in fake
 * account, and checks what the scene detail parts draw and do. Version states pass through
 * mapStatus or mapCVProgress and then toVariant, and are set as properties on the root object; the
 * tests click drawn items and read back texts, root properties, the clipboard, toasts, folders on
 * disk and the requests the fake cloud received. start has to run before load, because it creates
 * both the container and the view. The reset tests put a scene folder on disk between the two.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "app/main.h"
#include "app/state/composables/composable_state_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/engine_container.h"
#include "app/state/http_connection/plugin_controller.h"
#include "app/state/platform/clipboard_provider.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/ui/scene_detail/scene_kit.h"
#include "app/ui/version_reset/reset_version_model.h"
#include "tests/support/account_fixture.h"
#include "tests/support/enum_key.h"
#include "tests/support/fake_platform.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_view.h"
#include "tests/support/window_items.h"

using namespace vorlane;
using namespace vorlane::scenes;

namespace {

constexpr std::int64_t kStoneHall = 302;  // versions 3201, 3202 (current) and 3203 (building)
constexpr const char* kStoneHallUid = "c_stone_hall";
// Spells out the number in kStoneHall, so the two must change together. The fake cloud is told to
// fail this path and is asked for its request count by it.
const QString kResetPath = QStringLiteral("/composable-api/v2/composables/302/reset-to-version");

// Holds the account and the container; the window belongs to the ScreenView base. c is declared
// after f, so the container is destroyed before the account it was made from.
struct SceneScreens : ::testing::Test, fakes::ScreenView {
  fakes::AccountFixture f;
  std::unique_ptr<state::Container> c;

  // Signs in before the container is made, then ties container and engine together before any QML
  // is loaded, since load creates the items at once. The extra overrides reach the container only
  // here; later changes go through its notifiers.
  void start(std::vector<state::Override> extra = {}) {
    f.signIn(fakes::kAdaFirebaseUid);
    c = f.makeContainer(std::move(extra));
    view = std::make_unique<QQuickView>();
    EngineContainer::attach(*view->engine(), *c);
    prepareEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeViewToRootObject);
  }
  // The view goes first because its engine is attached to the container. Left to the destructors
  // the order would be the reverse: c is a member of this struct and would die before the view in
  // the base.
  void TearDown() override {
    view.reset();
    c.reset();
  }
  // Stops at the first QML error and prints it, then waits until the window is exposed, so that
  // clicks and drawn positions have a real window behind them. The ASSERT macros need a void
  // function and leave only this helper, not the test that called it.
  void load(const char* file) {
    view->setSource(QUrl::fromLocalFile(QStringLiteral(VORLANE_TEST_DATA_DIR "/scene_detail/") + file));
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  QQuickItem* item(const QString& name) { return fakes::findInWindow(view.get(), name); }
  // A missing item reads as an empty string, so comparing with a non-empty text also proves that
  // the item exists, while an empty result does not tell the two cases apart.
  QString text(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->property("text").toString() : QString();
  }
  void click(QQuickItem* i) {
    // Where it is drawn: a menu that just opened is laid out on its first frame.
    fakes::clickDrawn(view.get(), i);
  }
};

ComposableVersion rowVersion(ComposableVersionStatus status, ComposableType type) {
  ComposableVersion v;
  v.uid = "cv_hall";
  v.contentVersion = 3;
  v.status = std::move(status);
  v.composableType = std::move(type);
  return v;
}

ComposableType rowBlender(BlendSceneStatus s) {
  BlenderSceneType b;
  b.blendSceneStatus = std::move(s);
  return ComposableType::scene(SceneType(std::move(b)));
}

// For a ready Blender scene the two flags choose the button: neither set gives Download,
// downloaded alone gives Extract, both give nothing. The last argument, the mark of a local build,
// stays false because it would turn the row into a Cancel whatever the status says.
ComposableVersionState rowSynced(ComposableVersionStatus status, ComposableType type, bool downloaded = false,
                                 bool extracted = false) {
  return ComposableVersionState::synced(rowVersion(std::move(status), std::move(type)), LoadSource::network(),
                                        Instant(), downloaded, extracted, false);
}

TEST_F(SceneScreens, HeaderButtonRowsDrawAndRunTheirActions) {
  start();
  const ComposableType standard = ComposableType::scene(SceneType(StandardSceneType{}));
  const ComposableType ready = rowBlender(BlendSceneStatus(ReadyBlendSceneStatus{}));
  // The order of the rows matters below: the tooltips come from rows 1 and 2, the last cancel
  // button has to be that of cancel_disabled, and the recorded operations follow the rows from top
  // to bottom.
  const std::vector<std::pair<const char*, ComposableVersionState>> rows{
      {"build", rowSynced(ComposableVersionStatus::defaultStatus(), standard)},
      {"download", rowSynced(ComposableVersionStatus::defaultStatus(), ready)},
      {"extract", rowSynced(ComposableVersionStatus::defaultStatus(), ready, true)},
      {"extracted", rowSynced(ComposableVersionStatus::defaultStatus(), ready, true, true)},
      {"retry",
       rowSynced(ComposableVersionStatus::failed(ComposableVersionFailed::sceneBuild(), "m", std::nullopt), ready)},
      {"rebuild", rowSynced(ComposableVersionStatus::cancelled(), ready)},
      {"cancel_enabled", rowSynced(ComposableVersionStatus::buildingStatus(BuildingStage::building()), ready)},
      {"cancel_disabled",
       ComposableVersionState::building(rowVersion(ComposableVersionStatus::defaultStatus(), ready))},
      {"generating",
       rowSynced(ComposableVersionStatus::defaultStatus(), rowBlender(BlendSceneStatus(GeneratingBlendSceneStatus{})))},
  };
  // Each name ends up in an object name, so the row "extracted" is found as mapStatus_extracted.
  QVariantList actions;
  for (const auto& [name, state] : rows)
    actions.push_back(QVariantMap{{"name", name}, {"action", toVariant(mapStatus(state))}});
  load("scene_rows.qml");
  view->rootObject()->setProperty("actions", actions);
  // Download and Extract are the rows with a tooltip to show here; value() throws if the mapping
  // stops giving one.
  view->rootObject()->setProperty(
      "tooltips", QStringList{mapStatus(rows[1].second).tooltip.value(), mapStatus(rows[2].second).tooltip.value()});
  settle();

  // An extracted scene has nothing left to offer, and its row must take up no height rather than
  // leave a gap.
  EXPECT_EQ(fakes::findInWindow(view.get(), "mapStatus_extracted")->implicitHeight(), 0);
  QQuickItem* disabled = item("mapStatus_cancel_disabled");
  ASSERT_TRUE(disabled);
  // Two rows show a Cancel. The later one comes from the local building state, which maps to a
  // Cancel without an operation and is therefore drawn disabled; the earlier one comes from a
  // server build and can be cancelled.
  QQuickItem* cancel = fakes::findAllInWindow(view.get(), "cancelButton").back();
  EXPECT_FALSE(cancel->isEnabled());
  EXPECT_DOUBLE_EQ(cancel->parentItem()->opacity(), 0.5);
  // A tap runs the row's operation; the disabled Cancel runs nothing.
  for (QQuickItem* b : fakes::findAllInWindow(view.get(), "headerButton")) click(b);
  for (QQuickItem* b : fakes::findAllInWindow(view.get(), "cancelButton")) click(b);
  settle();
  // The root object records the operations as plain numbers; they are turned into key names so
  // that a mismatch can be read.
  QStringList operated;
  for (const QVariant& op : view->rootObject()->property("operated").toList()) {
    operated << fakes::enumKey(static_cast<VersionKinds::Operation>(op.toInt()));
  }
  // Five header buttons are clicked first, in row order, then the two cancel buttons, of which one
  // answers: six entries. Retry and Rebuild share one operation, and the generating row is plain
  // text with no button to click.
  EXPECT_EQ(operated, (QStringList{"ConvertStandardScene", "DownloadComposable", "Extract", "RetryComposableVersion",
                                   "RetryComposableVersion", "CancelComposableVersion"}));
  shot("scene_header_button_rows");
}

TEST_F(SceneScreens, VersionProgressLinesAndErrorDetails) {
  // The generic line turns a busy indicator for as long as it shows.
  const fakes::Rest generic{.accepting = {"genericProgress"}};
  start();
  const ComposableType ready = rowBlender(BlendSceneStatus(ReadyBlendSceneStatus{}));
  const ComposableVersion data = rowVersion(ComposableVersionStatus::defaultStatus(), ready);
  // The first two rows are the ones with a subtitle checked by position below, and the full
  // failure stands before the bare one, which fixes the order of the tap areas.
  const std::vector<std::pair<const char*, ComposableVersionState>> rows{
      {"building", rowSynced(ComposableVersionStatus::buildingStatus(BuildingStage::generatingProxy()), ready)},
      {"uploading", ComposableVersionState::updating(0.5, data)},
      {"extracting", ComposableVersionState::extracting(data)},
      {"failed", rowSynced(ComposableVersionStatus::failed(
                               ComposableVersionFailed::assetTest(), "Render <b>timed</b> out",
                               "Traceback (most recent call last):\n  File \"x.py\", line 3, in <module>\nboom"),
                           ready)},
      {"failed_bare",
       rowSynced(ComposableVersionStatus::failed(ComposableVersionFailed::queueTimeout(), std::nullopt, std::nullopt),
                 ready)},
      {"info", rowSynced(ComposableVersionStatus::defaultStatus(), ready)},
  };
  QVariantList items;
  for (const auto& [name, state] : rows)
    items.push_back(QVariantMap{{"name", name}, {"progress", toVariant(mapCVProgress(state, kStoneHallUid))}});
  load("scene_rows.qml");
  view->rootObject()->setProperty("progressItems", items);
  settle(generic);
  // item finds the first match, which is the building row; its stage, generatingProxy, supplies
  // the words.
  EXPECT_EQ(text("progressSubtitle"), "Generating proxy for mobile...");
  const auto subtitles = fakes::findAllInWindow(view.get(), "progressSubtitle");
  ASSERT_GE(subtitles.size(), 2u);
  // The upload row was given 0.5, shown as a percentage with two decimals. It is the second
  // subtitle because its row is the second.
  EXPECT_EQ(subtitles[1]->property("text").toString(), "50.00%");
  // Markup in a service text shows as written.
  EXPECT_EQ(text("errorMessage"), "Render <b>timed</b> out");
  // Two failures are drawn but one hint: it appears just for the failure that carries a trace to
  // open.
  EXPECT_EQ(fakes::findAllInWindow(view.get(), "errorTapHint").size(), 1u);
  shot("scene_version_progress", generic);

  // The bare failure ignores taps; the full one opens its details.
  const auto taps = fakes::findAllInWindow(view.get(), "errorTextTap");
  // Both failures have a tap area, so the bare one is really clicked below and its silence is not
  // due to a missing item.
  ASSERT_EQ(taps.size(), 2u);
  click(taps[1]);
  settle(generic);
  EXPECT_FALSE(item("dialogTrace")) << "a failure without its trace opens nothing";
  click(taps[0]);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return item("dialogTrace") != nullptr; }));
  // The title follows from the failure kind, assetTest, and not from the message.
  EXPECT_EQ(text("dialogTitle"), "Scene test error");
  // Of the three lines in the trace the last one is left: the "Traceback" heading and the "File"
  // line are dropped before display.
  EXPECT_EQ(text("dialogTrace"), "boom");
  shot("scene_version_error_details", generic);
  click(item("copyDetails"));
  // Copying also closes the dialog, so its texts cannot be read after this click.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return item("dialogTrace") == nullptr; }));
}

TEST_F(SceneScreens, ErrorDetailsShowAndCopyServiceTextsRedacted) {
  // The test keeps its own handle to the clipboard, so it can read what was copied without going
  // through the container.
  auto clipboard = std::make_shared<fakes::FakeClipboard>();
  start({state::overrideWithValue(clipboardProvider, std::shared_ptr<Clipboard>(clipboard))});
  // The real home folder of the user running the test goes into the texts, since that is the path
  // the redaction has to recognise.
  const std::string home = QDir::homePath().toStdString();
  const std::string message = "Upload of https://cdn.example/v/scene.zip?X-Amz-Signature=s3cr3t&Expires=9 from " +
                              home + "/Scenes/Stone Hall failed";
  const std::string trace = "Traceback (most recent call last):\n  File \"" + home +
                            "/addon/x.py\", line 3, in <module>\nAuthorization: Bearer abc.def-ghi";
  const ComposableType ready = rowBlender(BlendSceneStatus(ReadyBlendSceneStatus{}));
  const ComposableVersionState failed =
      rowSynced(ComposableVersionStatus::failed(ComposableVersionFailed::assetTest(), message, trace), ready);
  load("scene_rows.qml");
  view->rootObject()->setProperty(
      "progressItems",
      QVariantList{QVariantMap{{"name", "failed"}, {"progress", toVariant(mapCVProgress(failed, kStoneHallUid))}}});
  settle();
  click(item("errorTextTap"));
  ASSERT_TRUE(fakes::processEventsUntil([&] { return item("dialogTrace") != nullptr; }));
  // Both texts are taken now, because the copy button closes the dialog and text would then return
  // empty strings.
  const QString dialogMessage = text("dialogMessage");
  const QString dialogTrace = text("dialogTrace");
  click(item("copyDetails"));
  ASSERT_TRUE(fakes::processEventsUntil([&] { return item("dialogTrace") == nullptr; }));
  // No signed query, token or home folder on the screen or in what was copied.
  const std::pair<const char*, QString> seen[] = {
      {"message", dialogMessage}, {"trace", dialogTrace}, {"copied", clipboard->current}};
  for (const auto& [what, shown] : seen) {
    SCOPED_TRACE(what);
    // An empty string contains no secret either, so without this check a missing item would pass
    // the loop below.
    EXPECT_FALSE(shown.isEmpty());
    for (const char* secret : {"s3cr3t", "abc.def-ghi", home.c_str()}) {
      EXPECT_FALSE(shown.contains(QString::fromStdString(secret))) << shown.toStdString();
    }
  }
  // Redaction must leave the useful part: the address keeps its path and loses the query from the
  // question mark on, and the home folder shrinks to "~", which gives "~/Scenes/Stone Hall".
  EXPECT_TRUE(clipboard->current.contains("https://cdn.example/v/scene.zip")) << clipboard->current.toStdString();
  EXPECT_TRUE(clipboard->current.contains("~/Scenes/Stone Hall")) << clipboard->current.toStdString();

  // A take's error dialog alike: its title and message, and what its copy dialog copies.
  QQmlComponent markComponent(view->engine());
  markComponent.setData("import QtQuick\nimport Vorlane.Takes\nTakeErrorIcon {}", QUrl());
  // The icon is made on the view's own engine, which has the container and the imports. The
  // pointer owns it and lets go at the end of the test, before TearDown drops the engine.
  std::unique_ptr<QObject> mark(markComponent.create());
  ASSERT_TRUE(mark) << markComponent.errorString().toStdString();
  // A visual parent puts the icon into the window, where item can find what it opens. It does not
  // change who owns the icon.
  qobject_cast<QQuickItem*>(mark.get())->setParentItem(view->rootObject());
  mark->setProperty("title", QString::fromStdString("Sync failed in " + home + "/Scenes"));
  mark->setProperty("message", QString::fromStdString(message));
  mark->setProperty("copyableId", "t-tk_1");
  QMetaObject::invokeMethod(mark.get(), "openDialog");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return item("takeErrorMessage") != nullptr; }));
  // Title and message are read while the error dialog is open, before the copy page takes its
  // turn.
  const QString title = text("takeErrorTitle");
  const QString shownMessage = text("takeErrorMessage");
  click(item("copyFullError"));
  // Unlike the version dialog, copying here takes two steps: a page opens first, and its confirm
  // button does the copying.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return item("copyErrorDetailsPage") != nullptr; }));
  click(item("confirmButton"));
  ASSERT_TRUE(fakes::processEventsUntil([&] { return item("copyErrorDetailsPage") == nullptr; }));
  EXPECT_EQ(title, "Sync failed in ~/Scenes");
  for (const QString& shown : {shownMessage, clipboard->current}) {
    EXPECT_TRUE(shown.contains("https://cdn.example/v/scene.zip")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("s3cr3t")) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QString::fromStdString(home))) << shown.toStdString();
  }
  // The copied text begins with copyableId on a line of its own, then the title, already redacted.
  EXPECT_TRUE(clipboard->current.startsWith("t-tk_1\nSync failed in ~/Scenes\n")) << clipboard->current.toStdString();
}

TEST_F(SceneScreens, GraphicsStrip) {
  start();
  QImage image(320, 180, QImage::Format_RGB32);
  image.fill(QColor(0x30, 0x50, 0x90));
  // The painter is a temporary that ends with this statement, so the painting is finished before
  // the image is saved.
  QPainter(&image).fillRect(40, 40, 120, 80, QColor(0xE0, 0xA0, 0x40));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "PNG"));
  // The picture is served by the fake cloud under a signed address, so the strip loads it as it
  // would a real render.
  f.cloud->storeFile("renders/thumb.png", png);
  load("graphics_strip.qml");
  view->rootObject()->setProperty("thumbnailUrl", f.cloud->signedDownloadUrl("renders/thumb.png", 3600));
  // Waits for all three thumbnails, because the counts and the picture taken below are only
  // meaningful once the strip is filled.
  ASSERT_TRUE(
      fakes::processEventsUntil([&] { return fakes::findAllInWindow(view.get(), "renderThumbnail").size() == 3; }));
  settle();
  const auto badges = fakes::findAllInWindow(view.get(), "durationBadge");
  ASSERT_EQ(badges.size(), 1u) << "only the video with a duration carries a badge";
  EXPECT_EQ(text("durationText"), "01:15");
  EXPECT_EQ(fakes::findAllInWindow(view.get(), "stationaryPlate").size() >= 1u, true);
  click(item("removeFilter"));
  EXPECT_TRUE(view->rootObject()->property("filterRemoved").toBool());
  shot("scene_graphics_strip");
}

// The reset dialog over a signed-in run: the scene's folder in the scenes root, the backups folder
// in the run's own Documents.
struct ResetVersionFlow : SceneScreens {
  QString sceneFolder;
  // Set by a test once the container exists. backupsHeld reads it, and QDir takes an empty path
  // for the current folder, so it must be set before that call.
  QString backups;

  // Waits until the location controller has left uninitialized, because the default scenes root is
  // taken from its state. The scene folder is then written in full before the page is loaded, so
  // the dialog finds it on its first look.
  void startWithScene(std::vector<state::Override> extra = {}) {
    start(std::move(extra));
    c->read(localSettingsStateProvider);
    c->read(sceneLocationControllerProvider);
    ASSERT_TRUE(f.pumpUntil(
        [&] { return c->read(sceneLocationControllerProvider).kind != SceneLocationState::Kind::uninitialized; }));
    const QString root = QString::fromStdString(c->read(sceneLocationControllerProvider).defaultSceneLocationPath);
    sceneFolder = root + "/Stone Hall";
    QDir().mkpath(sceneFolder + "/textures");
    QFile manifest(sceneFolder + "/scene.yaml");
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    // The composable_uid is kStoneHallUid written out, so the folder on disk belongs to the scene
    // the dialog is opened for.
    manifest.write("composable_uid: \"c_stone_hall\"\nversion_uid: \"cv_stone_hall_2\"\nversion: \"0.0.1\"");
    manifest.close();
    QFile texture(sceneFolder + "/textures/wall.png");
    ASSERT_TRUE(texture.open(QIODevice::WriteOnly));
    // A file in a subfolder lets the tests see that the whole tree moved, not just the top level.
    texture.write(QByteArray(2048, 'w'));
    texture.close();
    view->resize(640, 560);
    load("reset_host.qml");
  }
  // Opens the dialog and returns its model once the scene is synced and the versions are listed.
  // The page is looked up afresh in each round because neither it nor its model need exist at
  // first. EXPECT is used because a function that returns a value cannot use ASSERT, so callers
  // check the pointer.
  ResetVersionModel* open() {
    QVariant dialog;
    QMetaObject::invokeMethod(view->rootObject(), "openReset", Q_RETURN_ARG(QVariant, dialog),
                              Q_ARG(QVariant, QVariant::fromValue<qint64>(kStoneHall)),
                              Q_ARG(QVariant, QString(kStoneHallUid)));
    ResetVersionModel* m = nullptr;
    EXPECT_TRUE(f.pumpUntil([&] {
      QQuickItem* page = item("resetVersionPage");
      m = page ? qobject_cast<ResetVersionModel*>(page->property("model").value<QObject*>()) : nullptr;
      return m && m->synced() && m->versionsStatus() == ResetVersionModel::VersionsStatus::Ready;
    }));
    return m;
  }
  // Gives an empty list when there is no stack, which the loop condition checks before each row.
  QStringList toastTitles() {
    QStringList titles;
    ToastStackModel* stack = ToastStackModel::forContext(view->rootObject());
    for (int i = 0; stack && i < stack->rowCount(); ++i)
      titles << stack->data(stack->index(i), ToastStackModel::TitleRole).toString();
    return titles;
  }
  QStringList backupsHeld() { return QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
};

TEST_F(ResetVersionFlow, FailedResetBringsTheBackupBackAndASecondTryLandsIt) {
  startWithScene();
  backups = c->read(backupScenesFolderProvider);
  // The folder has to lie inside the fixture's temporary folder, or the test would move scenes
  // into the user's own documents.
  EXPECT_TRUE(backups.startsWith(f.dbFolder.path())) << backups.toStdString();
  ResetVersionModel* m = open();
  ASSERT_TRUE(m);
  // The scene's folder is found separately from the versions that open waits for, so it needs a
  // wait of its own.
  ASSERT_TRUE(f.pumpUntil([&] { return !m->sceneFolder().isEmpty(); }));
  EXPECT_FALSE(m->canSetVersion()) << "nothing chosen yet";
  // The current version and the chosen one answer taps as marks, not as choices.
  m->tapVersion(3202);
  EXPECT_FALSE(m->canSetVersion());
  m->tapVersion(3201);
  EXPECT_TRUE(m->canSetVersion());
  settle();
  EXPECT_TRUE(text("backupNoticeText").endsWith(backups));
  shot("reset_version_backup_notice");

  // One failure is queued: the first reset gets the 500 and the next one goes through.
  f.cloud->failNext(kResetPath, 1, 500, R"({"detail":"Internal Server Error"})");
  // A press that comes as the ended reset closes the dialog.
  QPointer<QQuickItem> page = item("resetVersionPage");
  // setVersion is called from inside the close signal, the latest moment a press could arrive. The
  // QPointer turns null if the page is already gone.
  QObject::connect(m, &ResetVersionModel::closeRequested, m, [m, page] { m->setVersion(page); });
  QQuickItem* setButton = item("setVersionButton");
  click(setButton);
  EXPECT_TRUE(m->resetting());
  EXPECT_TRUE(item("resetVersionPage")) << "the dialog stays while the reset runs";
  click(setButton);
  ASSERT_TRUE(f.pumpUntil([&] { return item("resetVersionPage") == nullptr; }));
  EXPECT_EQ(f.requests(kResetPath), 1) << "a second press during the reset, or as it closes, sends nothing";
  EXPECT_EQ(toastTitles(), QStringList{"Reset Error"});
  EXPECT_TRUE(QFileInfo(sceneFolder + "/textures/wall.png").isFile()) << "the folder is back in place";
  // The backup was a move, and the failure moved it back, so no copy may be left behind.
  EXPECT_TRUE(backupsHeld().isEmpty());

  // The second dialog brings its own model, so the wait for the folder and the choice of version
  // are made again.
  m = open();
  ASSERT_TRUE(m);
  ASSERT_TRUE(f.pumpUntil([&] { return !m->sceneFolder().isEmpty(); }));
  m->tapVersion(3201);
  // Taken before the click, so the time stamp in the backup's name can be equal to it or later,
  // never earlier.
  const std::int64_t at = f.time->now().millis();
  click(item("setVersionButton"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("resetVersionPage") == nullptr; }));
  EXPECT_FALSE(QFileInfo::exists(sceneFolder));
  ASSERT_EQ(backupsHeld().size(), 1);
  EXPECT_TRUE(backupsHeld().front().startsWith("Stone Hall_backup_"));
  // "Stone Hall" has 10 characters and "_backup_" has 8, so the stamp in milliseconds starts at
  // 18.
  EXPECT_GE(backupsHeld().front().mid(18).toLongLong(), at);
  EXPECT_TRUE(QFileInfo(backups + "/" + backupsHeld().front() + "/textures/wall.png").isFile());
  const auto resets = f.cloud->requests(kResetPath);
  // The failed attempt counts too; the last request is the one that went through.
  ASSERT_EQ(resets.size(), 2);
  EXPECT_EQ(Json::parse(resets.back().body.toStdString()), Json({{"version_id", 3201}}));
  // The service made the chosen version current.
  const Composable hall = fakes::runTask(c->read(composableApiClientProvider)->getComposable(kStoneHall));
  EXPECT_EQ(hall.currentComposableVersionId, 3201);
}

// The scene's holder publishing the same scene again changes nothing shown: no signal; a choice is one.
TEST_F(ResetVersionFlow, TheSceneLoadedAgainUnchangedSignalsNothing) {
  startWithScene();
  ResetVersionModel* m = open();
  ASSERT_TRUE(m);
  ASSERT_TRUE(f.pumpUntil([&] { return !m->sceneFolder().isEmpty(); }));
  settle();
  // The spy starts after settle, so signals from opening the dialog are not counted.
  QSignalSpy published(m, &ResetVersionModel::stateChanged);
  const Composable* hall = c->read(composableStateControllerProvider(kStoneHall)).dataOrNull();
  ASSERT_TRUE(hall);
  // One second later makes the new state differ from the held one in its load time and in nothing
  // else.
  const Instant later = f.time->now() + std::chrono::seconds(1);
  c->notifier(composableStateControllerProvider(kStoneHall))
      .setStateOf(ComposableState::synced(*hall, LoadSource::network(), later));
  // Proves that the state was really replaced; otherwise a count of zero would say nothing.
  ASSERT_EQ(c->read(composableStateControllerProvider(kStoneHall)).as<composable_state::Synced>()->loadTime, later);
  settle();
  EXPECT_EQ(published.count(), 0);
  m->tapVersion(3201);
  EXPECT_EQ(published.count(), 1);
  EXPECT_TRUE(m->canSetVersion());
}

TEST_F(ResetVersionFlow, MissingBackupsFolderIsABackupErrorAndNoReset) {
  // An empty path stands for a backups folder that cannot be found.
  startWithScene({state::overrideWithValue(backupScenesFolderProvider, QString())});
  ResetVersionModel* m = open();
  ASSERT_TRUE(m);
  ASSERT_TRUE(f.pumpUntil([&] { return !m->sceneFolder().isEmpty(); }));
  m->tapVersion(3201);
  click(item("setVersionButton"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("resetVersionPage") == nullptr; }));
  // The backup comes before the request, so when it fails the service hears nothing and the folder
  // stays where it was.
  EXPECT_EQ(f.requests(kResetPath), 0);
  EXPECT_EQ(toastTitles(), QStringList{"Backup Error"}) << "one failure, one toast";
  EXPECT_TRUE(QFileInfo(sceneFolder + "/scene.yaml").isFile());
}

// Blender may open the scene after the dialog did: "Set Version" looks again, and refuses.
TEST_F(ResetVersionFlow, ASceneOpenInBlenderIsNeitherMovedNorReset) {
  startWithScene();
  // The controller has to be initialised before a connection is added to its state.
  ASSERT_TRUE(f.pumpUntil([&] { return c->read(pluginControllerProvider).initialisedOrNull() != nullptr; }));
  ResetVersionModel* m = open();
  ASSERT_TRUE(m);
  ASSERT_TRUE(f.pumpUntil([&] { return !m->sceneFolder().isEmpty(); }));
  m->tapVersion(3201);
  // The connection arrives after the choice was made, so the check has to happen on the press and
  // not when the dialog opens.
  c->notifier(pluginControllerProvider).addConnecting("k-hall", kStoneHall);
  click(item("setVersionButton"));
  // Waits for the toast, since the dialog does not close in this case.
  ASSERT_TRUE(f.pumpUntil([&] { return !toastTitles().isEmpty(); }));
  EXPECT_EQ(toastTitles(), QStringList{"Reset Error"});
  EXPECT_EQ(f.requests(kResetPath), 0);
  EXPECT_TRUE(QFileInfo(sceneFolder + "/scene.yaml").isFile());
  EXPECT_TRUE(item("resetVersionPage")) << "the choice stays for when Blender is closed";
  EXPECT_FALSE(m->resetting());

  // Blender closed: the same press goes through.
  c->notifier(pluginControllerProvider).removeConnection("k-hall");
  // No version is tapped again: the choice of 3201 outlived the refusal.
  click(item("setVersionButton"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("resetVersionPage") == nullptr; }));
  EXPECT_EQ(f.requests(kResetPath), 1);
  EXPECT_FALSE(QFileInfo::exists(sceneFolder));
}

}  // namespace
