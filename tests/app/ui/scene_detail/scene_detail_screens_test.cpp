// The scene page in the main window, signed in against the fake cloud over real HTTP, with a real
// cache, real scene folders in a temporary home and the add-on endpoint on 127.0.0.1.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpServer>

#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/scene_detail/scene_detail_providers.h"
#include "app/ui/common/paged_feed_model.h"
#include "app/ui/common/toast_stack_model.h"
#include "app/ui/common/view_kit.h"
#include "app/ui/scene_detail/scene_detail_info_model.h"
#include "app/ui/scene_detail/scene_detail_model.h"
#include "tests/app/ui/scene_detail/scene_page_fixture.h"
#include "tests/support/enum_key.h"

using namespace vorlane;

namespace {

using SceneDetailScreens = test::ScenePageFixture;
using test::kWorkshop;
using test::kWorkshopUid;

TEST_F(SceneDetailScreens, ThePageKeepsItsWayBackWhileLoadingAndWhenTheSceneFails) {
  e.f.cloud->holdNext("/composable-api/v2/composables/detail/301", 1);
  openScene(301);
  ASSERT_EQ(depth(), 2);
  ASSERT_TRUE(until([&] { return e.f.cloud->heldCount() == 1; }));
  EXPECT_TRUE(find("sceneDetailLoading"));
  EXPECT_TRUE(find("sceneDetailBack"));
  shot("scene_page_loading", {.accepting = {"sceneDetailLoading"}});
  back();
  EXPECT_EQ(depth(), 1) << "the back button works while loading";
  e.f.cloud->releaseHeld();

  e.f.cloud->failNext("/composable-api/v2/composables/detail/303", 20, 500, R"({"detail":"The scene store is down"})");
  openScene(303);
  ASSERT_TRUE(until([&] { return find("sceneDetailError") != nullptr; }));
  EXPECT_FALSE(find("errorBoxMessage")->property("text").toString().isEmpty());
  EXPECT_TRUE(find("sceneDetailBack"));
  shot("scene_page_error");
  back();
  EXPECT_EQ(depth(), 1);
}

// A scene of the list that the service answers 404 for is an answer, not a fault: its page names it
// as the list did and says it is not there, and the crash reporter hears nothing of it.
TEST_F(SceneDetailScreens, AListedSceneTheServiceDoesNotHaveOpensItsNotFoundPage) {
  const Json seeded = e.f.cloud->control("scenes/seed", Json{{"count", 1}, {"name_prefix", "Vanished Scene "}});
  ASSERT_TRUE(seeded.value("ok", false));
  const std::string uid = seeded["uids"][0].get<std::string>();
  const int rows = scenesFeed()->rowCount();
  scenesFeed()->refresh();
  const QString cardName = QString::fromStdString("sceneCard_" + uid);
  ASSERT_TRUE(until([&] { return scenesFeed()->rowCount() == rows + 1; }));
  ASSERT_TRUE(until([&] { return find(cardName) != nullptr; }));

  click(find(cardName));
  settleNavigation();
  ASSERT_EQ(depth(), 2);
  ASSERT_TRUE(until([&] { return find("sceneDetailNotFound") != nullptr; }));
  EXPECT_EQ(page()->state().body, SceneDetailModel::Body::NotFound);
  EXPECT_EQ(find("sceneDetailTitle")->property("text").toString(), "Vanished Scene 1");
  EXPECT_EQ(find("sceneDetailNotFound")->property("text").toString(), "Scene not found");
  EXPECT_FALSE(find("sceneDetailError"));
  EXPECT_FALSE(find("sceneDetailLoading"));
  EXPECT_TRUE(find("sceneDetailBack"));
  shot("scene_page_not_found");
  // The cards of the list asked for their scenes too.
  ASSERT_TRUE(until([&] { return e.c->read(composableWorkProvider)->fetching.empty(); }));
  for (const auto& report : e.f.crashes->captured) {
    EXPECT_EQ(report.message.find("(404)"), std::string::npos) << report.type << ": " << report.message;
  }
  back();
  EXPECT_EQ(depth(), 1);
}

// The numbered scenes of the list are the service's too: "Scene 1" opens with its takes.
TEST_F(SceneDetailScreens, ANumberedSceneOfTheListOpensWithItsTakes) {
  const std::string uid = std::string(fakes::kAdaFirebaseUid) + "-scene-0";
  openScene(100, QString::fromStdString(uid));
  ASSERT_TRUE(until([&] { return page() && page()->state().body != SceneDetailModel::Body::Loading; }));
  EXPECT_EQ(page()->state().body, SceneDetailModel::Body::Versioned);
  EXPECT_EQ(find("sceneDetailTitle")->property("text").toString(), "Scene 1");
  EXPECT_FALSE(find("sceneDetailNotFound"));
  ASSERT_TRUE(until([&] { return find(QString::fromStdString("takeCard_" + uid + "-take-0")) != nullptr; }));
}

TEST_F(SceneDetailScreens, TabsTakeRequestAndTheCurrentScene) {
  // A standard scene: two tabs.
  openScene(301);
  ASSERT_TRUE(until([&] { return page() && page()->state().body == SceneDetailModel::Body::Versioned; }));
  EXPECT_EQ(page()->state().tabs.size(), 2);
  EXPECT_EQ(page()->state().takeRequestId, "scene-detail-c_courtyard_dusk-null");
  ASSERT_TRUE(find("takesView"));
  const std::optional<Composable>& current = e.c->read(currentComposableProvider);
  ASSERT_TRUE(current);
  EXPECT_EQ(current->id, 301);
  click(find("tab_renders"));
  pump();
  EXPECT_TRUE(find("rendersView"));
  EXPECT_FALSE(find("takesView"));
  back();
  // The page goes on a later turn; its tab goes with it.
  EXPECT_TRUE(until([&] { return !e.c->exists(sceneDetailTabModeProvider(std::string("c_courtyard_dusk"))); }))
      << "the tab is the page's own";

  // The same scene opens on Takes again.
  openScene(301);
  ASSERT_TRUE(until([&] { return page() && page()->state().body == SceneDetailModel::Body::Versioned; }));
  EXPECT_EQ(page()->state().tabMode, SceneDetailModel::Tab::Takes);
  back();

  // A scene whose update is being built: the update is shown, with Scene Files for Blender.
  openScene(302);
  ASSERT_TRUE(until([&] { return page() && page()->state().shownVersionId == 3203; }));
  EXPECT_EQ(page()->state().tabs.size(), 3);
  EXPECT_EQ(e.c->read(currentComposableProvider)->id, 302) << "the export dialogs follow the page shown";
  ASSERT_TRUE(until([&] { return find("buildingProgress") != nullptr; }));
  shot("scene_status_building");
  click(find("tab_sceneFiles"));
  pump();
  EXPECT_TRUE(find("sceneFilesView"));
}

TEST_F(SceneDetailScreens, HubEditingOffShowsNoButtons) {
  openScene(306);
  ASSERT_TRUE(until([&] { return info() && info()->state().hasRecord; }));
  EXPECT_TRUE(find("hubEditing"));
  EXPECT_FALSE(find("openButton"));
  EXPECT_FALSE(find("sceneDetailHeaderButton"));
  shot("scene_status_hub_editing");
}

// A failed step is toasted once, however often the version is published afterwards.
TEST_F(SceneDetailScreens, AVersionFailureIsToastedOnce) {
  openScene(301);
  ASSERT_TRUE(until([&] { return button("Build Scene") != nullptr; }));
  e.f.cloud->failNext("/composable-api/v2/composable-versions/create", 1, 500, R"({"detail":"No builders left"})");
  click(button("Build Scene"));
  ASSERT_TRUE(until([&] { return !toastTitles().isEmpty(); }));
  EXPECT_EQ(toastTitles(), QStringList{"Building Error"});
  // The version published again, failure and all.
  auto& holder = e.c->notifier(composableVersionStateControllerProvider(3101));
  const cv_state::Synced shown = *e.c->read(composableVersionStateControllerProvider(3101)).syncedOrNull();
  ASSERT_TRUE(shown.failure);
  holder.setStateOf(shown.copyWith({.loadTime = shown.loadTime + std::chrono::seconds(1)}));
  holder.setStateOf(shown.copyWith({.downloaded = !shown.downloaded}));
  pump(100);
  EXPECT_EQ(toastTitles(), QStringList{"Building Error"});
}

// "Build Scene" makes a Blender scene queued for building: the page shows its stage, and the
// build's stages move it to a finished version that can be downloaded.
TEST_F(SceneDetailScreens, ABuiltSceneShowsItsStagesUntilItIsReady) {
  openScene(301);
  ASSERT_TRUE(until([&] { return button("Build Scene") != nullptr; }));
  click(button("Build Scene"));
  ASSERT_TRUE(until([&] { return page() && page()->state().shownVersionId > 3802; }));
  const qint64 built = page()->state().shownVersionId;
  const auto texts = [&] {
    QQuickItem* title = find("progressTitle");
    QQuickItem* subtitle = find("progressSubtitle");
    return title && subtitle ? title->property("text").toString() + " / " + subtitle->property("text").toString()
                             : QString();
  };
  ASSERT_TRUE(until([&] { return texts() == "Building Scene / Cloud building your scene..."; }))
      << texts().toStdString();
  shot("scene_status_queued_for_building");

  for (int stage = 0; stage < 3; ++stage) {
    ASSERT_EQ(
        e.f.cloud->control("composable-versions/advance", Json{{"composable_version_id", built}}).value("ok", false),
        true);
  }
  ASSERT_TRUE(until([&] { return button("Download") != nullptr; }));
  EXPECT_EQ(page()->state().shownVersionId, built);
  EXPECT_FALSE(find("buildingProgress"));
}

// The status panel of a Blender scene from the cloud to Blender: download (slow, then failing,
// then retried), unpacked but no usable Blender, Open, Opened, and a second folder of the same
// version found.
TEST_F(SceneDetailScreens, StatusPanelFromDownloadToOpened) {
  openScene(kWorkshop, kWorkshopUid);
  ASSERT_TRUE(until([&] { return button("Download") != nullptr; })) << fakes::enumKey(page()->state().body);
  EXPECT_EQ(page()->state().tabs.size(), 3);

  e.f.cloud->control("downloads/faults", {{"key", "3902/delta-1"}, {"corrupt", true}});
  click(button("Download"));
  ASSERT_TRUE(until([&] { return find("downloadError") != nullptr; }));
  ASSERT_TRUE(button("Retry Download"));
  shot("scene_status_download_error");

  e.f.cloud->control("downloads/faults/clear");
  e.f.cloud->control("downloads/faults",
                     {{"key", "3902/delta-2"}, {"slow", {{"chunk_bytes", 64}, {"interval_ms", 100}}}});
  click(button("Retry Download"));
  ASSERT_TRUE(until([&] { return find("downloadProgress") != nullptr; }));
  EXPECT_TRUE(find("cancelButton"));
  shot("scene_status_downloading");
  if (QQuickItem* cancel = find("cancelButton")) click(cancel);
  const auto unpacked = [&] {
    const cv_state::Synced* s = e.c->read(composableVersionStateControllerProvider(3902)).syncedOrNull();
    return s && s->downloaded && s->extracted;
  };
  // What arrived before the cancel stays: a download or only the unpacking is left (or, when the
  // last bytes beat the cancel, nothing).
  ASSERT_TRUE(until([&] { return button("Download") || button("Extract") || unpacked(); }))
      << info()->state().action.value("label").toString().toStdString();
  e.f.cloud->control("downloads/faults/clear");
  if (!unpacked()) click(button("Download") ? button("Download") : button("Extract"));
  ASSERT_TRUE(until(
      [&] {
        const cv_state::Synced* s = e.c->read(composableVersionStateControllerProvider(3902)).syncedOrNull();
        return s && s->downloaded && s->extracted;
      },
      4000));
  ASSERT_TRUE(until([&] { return openControl() == "InvalidBlenderVersion"; }));
  shot("scene_status_invalid_blender_version");
  // The toast names the Blender found, as the settings tab and the add-on dialogs do.
  chooseBlender("3.4.1");
  click(find("openLabel"));
  ASSERT_TRUE(until([&] { return !toastTitles().isEmpty(); }));
  EXPECT_EQ(toastTitles(), QStringList{"Invalid Blender Version"});
  ToastStackModel* toasts = ToastStackModel::forContext(view->rootObject());
  EXPECT_EQ(toasts->data(toasts->index(0), ToastStackModel::MessageRole).toString(),
            ViewKit::redact("Found Blender 3.4.1 at " + home.filePath("blender-3.4.1") +
                            ". Blender version must be greater than or equal to 4.4.3 and less than 4.5.0"));
  shot("scene_status_invalid_blender_version_toast");

  chooseBlender("4.4.2");
  pump();
  EXPECT_EQ(openControl(), "InvalidBlenderVersion");
  chooseBlender("4.4.3");
  ASSERT_TRUE(until([&] { return openControl() == "Open"; }));
  ASSERT_TRUE(button("Open"));
  shot("scene_status_open");

  // Blender started for this scene, then its add-on connected back.
  e.endpoint().addConnecting("k-workshop", kWorkshop);
  ASSERT_TRUE(until([&] { return openControl() == "Opening"; }));
  QTcpServer addon;
  ASSERT_TRUE(addon.listen(QHostAddress::LocalHost));
  const test::RawReply reply = e.post(Json{{"jdi_key", "ConnectionJdi"},
                                           {"event",
                                            {{"key", "connection_request"},
                                             {"data",
                                              {{"software_platform", Json::object()},
                                               {"composable_uid", kWorkshopUid.toStdString()},
                                               {"connection_id", "k-workshop"},
                                               {"plugin_port", addon.serverPort()}}}}}}
                                          .dump());
  EXPECT_EQ(reply.status, 200) << reply.text();
  ASSERT_TRUE(until([&] { return openControl() == "Opened"; }));
  QQuickItem* chip = find("versionUpdatedInfo");
  ASSERT_TRUE(chip);
  EXPECT_TRUE(chip->property("openInAddon").toBool()) << "the version stays put while Blender has it";
  shot("scene_status_opened");
  e.endpoint().removeConnection("k-workshop");
  ASSERT_TRUE(until([&] { return openControl() == "Open"; }));
  EXPECT_FALSE(chip->property("openInAddon").toBool());
  back();

  // A copy of the scene's folder: two folders name the version.
  QString folder;
  for (const QString& name : QDir(scenesRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    folder = scenesRoot() + "/" + name;
  ASSERT_FALSE(folder.isEmpty());
  const QString copy = folder + " copy";
  QDir().mkpath(copy);
  for (const QString& name : QDir(folder).entryList(QDir::Files)) QFile::copy(folder + "/" + name, copy + "/" + name);
  openScene(kWorkshop, kWorkshopUid);
  ASSERT_TRUE(until([&] { return find("multipleScenesWarning") != nullptr; }));
  EXPECT_TRUE(info()->state().multipleScenesText.startsWith("Multiple scenes found for version_uid=cv_3902 in " +
                                                            scenesRoot() + "."));
  shot("scene_status_multiple_scenes");
}

// The REST calls give up after short time-outs here (their retry waits run on the manual clock),
// so an outage ends within the test's patience however slow the machine.
struct SceneOutageScreens : test::ScenePageFixture {
  SceneOutageScreens() {
    using namespace std::chrono_literals;
    extraOverrides.push_back(state::overrideWithValue(restTimeoutsProvider, RestTimeouts{1500ms, 1500ms, 1500ms}));
  }
};

// The service stops answering while a scene opens: the spinner lasts only as long as the calls'
// time-outs and retries, then the page says what failed and offers to try again, which loads the
// page once the service answers.
TEST_F(SceneOutageScreens, AScenePageWhoseServiceDoesNotAnswerEndsInItsErrorWithARetry) {
  e.f.cloud->holdNext("/composable-api/v2/", 1000);
  openScene(301);
  ASSERT_EQ(depth(), 2);
  ASSERT_TRUE(until([&] { return e.f.cloud->heldCount() >= 1; }));
  EXPECT_TRUE(find("sceneDetailLoading"));
  ASSERT_TRUE(until([&] { return find("sceneDetailError") != nullptr; }, 20000))
      << fakes::enumKey(page()->state().body);
  EXPECT_FALSE(find("sceneDetailLoading"));
  EXPECT_FALSE(find("errorBoxMessage")->property("text").toString().isEmpty());
  EXPECT_TRUE(find("sceneDetailBack"));
  shot("scene_page_outage");

  e.f.cloud->clearFaults();
  e.f.cloud->releaseHeld();
  ASSERT_TRUE(find("sceneDetailRetry"));
  click(find("sceneDetailRetry"));
  ASSERT_TRUE(until([&] { return page()->state().body == SceneDetailModel::Body::Versioned; }))
      << fakes::enumKey(page()->state().body);
  EXPECT_FALSE(find("sceneDetailError"));
  back();
  EXPECT_EQ(depth(), 1);
}

}  // namespace
