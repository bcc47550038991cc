#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <chrono>
#include <string>

#include "app/data_models/composables/dep_helpers.h"
#include "app/state/asset_unpacker/asset_unpacker_controller.h"
#include "app/state/composables/blend_save_pacing.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/http_connection/plugin_request_handlers.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/storage/scene_tar/scene_tar.h"
#include "tests/app/state/http_connection/launch_fixture.h"
#include "tests/app/state/http_connection/take_feed_seed.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/test_files.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace real_blender_bridge_test {
namespace {

constexpr std::int64_t kHall = 302;
constexpr std::int64_t kHallVersion = 3202;

QCoro::Task<> noAutoDownload(state::Container&, std::int64_t, cv_state::Synced) { co_return; }
QCoro::Task<> noFrame() { co_return; }

// The hall's version in a scene folder of its own, the real Blender file of the application as
// its scene; its archive is in the dependencies folder under the checksum the service holds.
struct BridgeRun {
  test::LaunchFixture t;
  QString scenes = t.dir.filePath("Scenes");
  QString folder = scenes + "/Stone Hall";
  QString deps = t.dir.filePath("deps") + "/";
  QString out = t.dir.filePath("client.json");
  std::string baseChecksum;

  bool start() {
    QDir().mkpath(t.dir.filePath("tmp"));
    QDir().mkpath(deps);
    t.handlers = defaultPluginMessageHandlers();
    t.f.signIn(t.f.cloud->accountFirebaseUid());
    BlendSavePacing pacing;
    pacing.stagePause = Duration::zero();
    pacing.nextFrame = noFrame;
    ServiceConfig services = fakes::servicesAt(t.f.cloud->baseUrl());
    services.graphqlUrl = QUrl(t.f.cloud->baseUrl().toString() + "/graphql");
    ComposableVersionAutoDownloadCheck check = noAutoDownload;
    if (!t.startWithLogs({fakes::folderAt(depsPathProvider, deps), fakes::folderAt(scenesFolderProvider, scenes),
                          fakes::folderAt(tmpDirectoryProvider, t.dir.filePath("tmp")),
                          state::overrideWithValue(blendSavePacingProvider, pacing),
                          state::overrideWithValue(serviceConfigProvider, services),
                          state::overrideWithValue(composableVersionAutoDownloadCheckProvider, check)})) {
      return false;
    }
    t.c->read(localSettingsStateProvider);
    t.c->read(sceneLocationControllerProvider);
    fakes::processEventsUntil(
        [&] { return t.c->read(sceneLocationControllerProvider).kind != SceneLocationState::Kind::uninitialized; });
    t.seedComposables();
    // The compositing file is in place before Blender asks for takes.
    if (!fakes::processEventsUntil([&] { return t.c->read(assetUnpackerProvider).is<AssetUnpackerStateUnpacked>(); })) {
      return false;
    }

    QDir().mkpath(folder);
    if (!QFile::copy(QStringLiteral(VORLANE_TEST_DATA_DIR "/../../app/assets/blend_files/vorlane_compositing.blend"),
                     folder + "/scene.blend")) {
      return false;
    }
    QFile(folder + "/scene.blend").setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    fakes::touchFile(folder + "/scene.yaml",
                     "composable_uid: \"c_stone_hall\"\nversion_uid: \"cv_3202\"\nversion: \"0.0.1\"");
    const QString baseTar = t.dir.filePath("base.tar");
    baseChecksum = createTar(folder, baseTar).toBase64().toStdString();
    // Two seeded takes made the hall's, with their files; the hall's sky file beside the scene.
    const fake_cloud::TakeSeed seed = fake_cloud::TakeSeed::fromDefaultData();
    for (qint64 take : {fake_cloud::TakeSeed::kStillTakeId, fake_cloud::TakeSeed::kVideoTakeId}) {
      test::cacheSeededTake(*t.c, seed, take, [](Json& j) {
        j["composable_id"] = kHall;
        j["composable_version_id"] = kHallVersion;
      });
      test::downloadSeededTake(seed, take, deps, kHallVersion);
    }
    const ComposableVersion v = ComposableVersion::fromJson(*fakes::composableSeed().version(kHallVersion));
    fakes::touchFile(*v.getBlendSceneHdriPath(folder), "hdr");
    // Every other file of the version, so that it counts as downloaded.
    for (const FileDownloadRequest& r : DepHelpers::getComposableDeps(v))
      fakes::touchFile(DepHelpers::depPath(r, deps), "x");
    const QString archive =
        DepHelpers::depPath(FileDownloadRequest{baseChecksum, FileDownloadType::tar(), {}, {}}, deps);
    QFile::remove(archive);
    if (!QFile::rename(baseTar, archive)) return false;
    t.f.cloud->control("composable-versions/update",
                       Json{{"composable_version_id", kHallVersion},
                            {"diff",
                             {{"composable_type",
                               {{"scene_type", {{"blend_scene_status", {{"blend_final_checksum", baseChecksum}}}}}}}}},
                            {"push", "none"}});
    return true;
  }

  // Blender itself, headless in a home of its own, running the client on the scene it is given.
  QString blender(const QString& installed) {
    QDir(t.dir.path()).mkpath("home");
    return t.script("blender", "#!/bin/sh\nHOME='" + t.dir.filePath("home").toUtf8() +
                                   "' VORLANE_TEST_COMPOSABLE_UID=c_stone_hall VORLANE_TEST_NEW_CONTENT_VERSION=3 "
                                   "VORLANE_TEST_CLIENT_OUT='" +
                                   out.toUtf8() + "' exec '" + installed.toUtf8() +
                                   "' -b \"$1\" --python-exit-code 1 --python '" VORLANE_TEST_DATA_DIR
                                   "/blender/vorlane_test_bridge_client.py'\n");
  }

  Json got() {
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly)) return nullptr;
    return Json::parse(f.readAll().toStdString());
  }
};

// A Blender started by the hub holds a whole conversation with it over loopback: it connects,
// beats, gets the takes and the scene information, saves the .blend and has the hub save the
// scene as its next version, hearing every step of that save; once it falls silent it is dropped.
TEST(RealBlenderBridge, AnAddonConnectsAsksSavesHearsTheNewVersionAndIsDroppedWhenSilent) {
  const QString installed = QStandardPaths::findExecutable("blender");
  ASSERT_FALSE(installed.isEmpty());
  BridgeRun run;
  ASSERT_TRUE(run.start());
  // The version's holder stays while the save it runs goes on.
  const state::Subscription hold =
      run.t.c->listen(composableVersionStateControllerProvider(kHallVersion), [](const auto&, const auto&) {});
  const QByteArray before = [&] {
    QFile f(run.folder + "/scene.blend");
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();

  run.t.endpoint().openBlenderScene(run.folder + "/scene.blend", run.blender(installed), kHall);
  const std::string id = run.t.idOf(kHall);
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(run.t.f.pumpUntil([&] { return QFile::exists(run.out) || !run.t.table().findId(id); }, 36000))
      << "no answer from the client";
  const Json got = run.got();
  ASSERT_TRUE(got.is_object()) << "Blender ended without writing; error: "
                               << (run.t.error() ? run.t.error()->toString() : std::string("none"));
  ASSERT_FALSE(got.contains("failure")) << got["failure"].get<std::string>();

  EXPECT_TRUE(run.t.wentConnectingThenConnected(id));
  EXPECT_EQ(got["connect"]["event"]["data"]["accepted"], true);
  EXPECT_EQ(got["connect"]["event"]["data"]["hub_version"], "1.4.0 (57)");
  EXPECT_EQ(got["beat_failures"], Json::array());
  EXPECT_GE(got["beats"].get<int>(), 1);

  // The hall's takes by sequence number, its sky file named from the scene's own folder.
  const Json& takes = got["takes"]["event"]["data"]["takes"];
  ASSERT_EQ(takes.size(), 2u) << got["takes"].dump();
  EXPECT_EQ(takes[0]["uid"], "tk_courtyard_2");
  EXPECT_EQ(takes[1]["uid"], "tk_courtyard_1");
  for (const Json& take : takes) {
    EXPECT_TRUE(take["environment_hdri"].get<std::string>().starts_with("//light_captures/")) << take.dump();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(take["backplate_path"].get<std::string>())));
  }
  EXPECT_FALSE(got["takes"]["event"]["data"].contains("error_message"));

  EXPECT_EQ(
      got["info"],
      Json::parse(
          R"({"event":{"data":{"info_result":{"composable_name":"Stone Hall","backend_content_version":3,"updated_at":")" +
          fakes::composableSeed().version(3203)->at("updated_at").get<std::string>() +
          R"(","updating":true,"update_message":"Queue for Proxy Generation"}},"key":"composable_info_response"},"jdi_key":"ComposableJdi"})"));
  EXPECT_EQ(
      got["save"],
      Json::parse(R"({"event":{"data":{"success":true},"key":"composable_save_response"},"jdi_key":"ComposableJdi"})"));

  // Every notice went to the add-on's root in lower case; they run from the first step of the
  // save to the new version, which the service now holds.
  const Json& notices = got["notices"];
  ASSERT_GE(notices.size(), 2u);
  for (const Json& n : notices) {
    EXPECT_EQ(n["method"], "post");
    EXPECT_EQ(n["path"], "/");
    EXPECT_EQ(n["content_type"], "application/json; charset=utf-8");
    EXPECT_EQ(n["message"]["jdi_key"], "ComposableJdi");
    EXPECT_EQ(n["message"]["event"]["key"], "composable_version_updated_notifier");
  }
  const Json& first = notices.front()["message"]["event"]["data"]["info_result"];
  EXPECT_EQ(first["update_message"], "Creating Delta");
  EXPECT_EQ(first["updating"], true);
  EXPECT_EQ(first["backend_content_version"], 2);
  const Json& last = notices.back()["message"]["event"]["data"]["info_result"];
  EXPECT_EQ(last["updating"], false);
  EXPECT_EQ(last["backend_content_version"], 3);
  EXPECT_EQ(last["update_message"], "Default");
  EXPECT_EQ(run.t.f.cloud->requests("/composable-api/v2/composable-versions/3202/update").size(), 1u);
  QFile saved(run.folder + "/scene.blend");
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_NE(saved.readAll(), before) << "Blender did not save the scene";

  // Silent now, and still running: kept while under the limit, dropped by the next check past it.
  ASSERT_TRUE(run.t.table().findId(id));
  EXPECT_TRUE(run.t.table().findId(id)->connected());
  run.t.clock->advance(2'900ms);
  run.t.endpoint().checkHeartBeats();
  EXPECT_TRUE(run.t.table().findId(id));
  run.t.clock->advance(1'100ms);
  EXPECT_TRUE(run.t.waitGone(id, 5000));
  EXPECT_TRUE(run.t.logged("expiredConnections="));

  fakes::touchFile(run.out + ".release", "");
  const QString log = run.t.dir.filePath("kept_logs");
  EXPECT_TRUE(fakes::processEventsUntil([&] { return run.t.files(run.t.runningLogs).isEmpty(); }));
  EXPECT_FALSE(run.t.error()) << run.t.error()->toString();
  EXPECT_TRUE(run.t.files(log).isEmpty());
}

}  // namespace

}  // namespace real_blender_bridge_test
