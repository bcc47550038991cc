// A Blender scene version's whole road against the fake cloud over real HTTP: one machine
// downloads it through faults, unpacks it, the user edits the folder and saves a new version; a
// second machine with empty folders, cache and settings of its own (same account) downloads that
// version and rebuilds the same folder, then saves twice back to back.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data_models/composables/dep_helpers.h"
#include "app/platform/preferences_store.h"
#include "app/state/composables/blend_save_pacing.h"
#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/composable_version_download_controller.h"
#include "app/state/composables/composable_version_save_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/composables/local_building_provider.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/storage/scene_tar/scene_tar.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"
#include "tests/support/account_fixture.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/run_task.h"
#include "tests/support/test_files.h"

namespace vorlane::scene_road_test {
namespace {

constexpr std::int64_t kVersion = 3902;  // source and two deltas, HDR and mesh
constexpr std::int64_t kComposable = 390;
const QString kUpdatePath = QStringLiteral("/composable-api/v2/composable-versions/3902/update");

QCoro::Task<> noFrame() { co_return; }

QCoro::Task<> runSave(ComposableVersionSaveController* saves, std::string finalChecksum, Composable composable,
                      ComposableVersion version, std::shared_ptr<bool> done) {
  co_await saves->updateBlendScene(std::move(finalChecksum), std::move(composable), std::move(version));
  *done = true;
}

std::string finalChecksumOf(const ComposableVersion& v) {
  const auto* blender = v.composableType.as<SceneComposableType>()->sceneType.as<BlenderSceneType>();
  if (const auto* ready = blender->blendSceneStatus.as<ReadyBlendSceneStatus>()) return ready->blendFinalChecksum;
  return blender->blendSceneStatus.as<TestingBlendSceneStatus>()->blendFinalChecksum;
}

// One installation of the application: folders, database and settings of its own, signed in to
// the shared fake cloud as the same account.
struct RoadMachine {
  fakes::AccountFixture& f;
  QTemporaryDir home;
  QString deps = home.filePath("deps") + "/";
  QString downloads = home.filePath("downloads");
  QString scenes = home.filePath("Scenes");
  QString tmp = home.filePath("tmp");
  std::unique_ptr<state::Container> c;
  std::vector<ComposableVersionDownloadState> downloadSeen;
  std::optional<state::Subscription> downloadSub;
  std::optional<state::Subscription> versionSub;

  explicit RoadMachine(fakes::AccountFixture& fixture) : f(fixture) {
    QDir().mkpath(tmp);
    QDir().mkpath(home.filePath("db"));
    BlendSavePacing pacing;
    pacing.stagePause = Duration::zero();
    pacing.nextFrame = noFrame;
    ServiceConfig services = fakes::servicesAt(f.cloud->baseUrl());
    services.graphqlUrl = QUrl(f.cloud->baseUrl().toString() + "/graphql");
    c = f.makeContainer({
        state::overrideWithValue(platformDirectoriesProvider,
                                 std::shared_ptr<const PlatformDirectories>(
                                     std::make_shared<RootedPlatformDirectories>(home.filePath("home")))),
        state::overrideWithValue(localDatabaseDirectoryProvider, home.filePath("db")),
        state::overrideWithValue(
            preferencesProvider,
            std::shared_ptr<PreferencesStore>(std::make_shared<QtPreferencesStore>(home.filePath("prefs.ini")))),
        fakes::folderAt(depsPathProvider, deps),
        fakes::folderAt(tmpDownloadDirectoryProvider, downloads),
        fakes::folderAt(scenesFolderProvider, scenes),
        fakes::folderAt(tmpDirectoryProvider, tmp),
        state::overrideWithValue(blendSavePacingProvider, pacing),
        state::overrideWithValue(serviceConfigProvider, services),
    });
    // The settings load on the loop at start; the scene location is first read after that.
    EXPECT_TRUE(f.pumpUntil([&] { return c->read(localSettingsStateProvider).loaded() != nullptr; }));
    EXPECT_EQ(c->read(sceneLocationControllerProvider),
              (SceneLocationState{SceneLocationState::Kind::auto_, scenes.toStdString()}));
    versionSub.emplace(c->listen(composableVersionStateControllerProvider(kVersion), [](const auto&, const auto&) {}));
  }
  ~RoadMachine() {
    downloadSub.reset();
    versionSub.reset();
    c.reset();
  }

  ComposableVersionDownloadController& downloader() {
    if (!downloadSub) {
      downloadSub =
          c->listen(composableVersionDownloadStateControllerProvider(kVersion),
                    [this](const auto&, const ComposableVersionDownloadState& s) { downloadSeen.push_back(s); });
    }
    return c->notifier(composableVersionDownloadStateControllerProvider(kVersion));
  }
  const ComposableVersionDownloadState& download() {
    return c->read(composableVersionDownloadStateControllerProvider(kVersion));
  }
  ComposableVersionStateController& holder() { return c->notifier(composableVersionStateControllerProvider(kVersion)); }
  const ComposableVersionState& version() { return c->read(composableVersionStateControllerProvider(kVersion)); }

  // What the service holds now, through this machine's own holder.
  ComposableVersion latest() { return fakes::runTask(holder().fetchLatestData(false)); }

  void startDownload(const ComposableVersion& v) {
    downloadSeen.clear();
    launch(downloader().downloadComposable(v), "road download");
  }
  bool failed() {
    const auto* d = download().downloadingOrNull();
    return d && d->downloadFailure.has_value();
  }
  // The hand-over ran: the download holder started afresh and the scene is unpacked.
  bool unpacked() {
    const cv_state::Synced* s = version().syncedOrNull();
    return std::any_of(downloadSeen.begin(), downloadSeen.end(),
                       [](const auto& d) { return d.downloadingOrNull() != nullptr; }) &&
           download() == ComposableVersionDownloadState::notDownloaded() && s && s->extracted && !s->failure;
  }

  // The scene folder of the version: the one whose manifest names it.
  QString sceneFolder(const std::string& versionUid) {
    QDirIterator it(scenes, {"scene.yaml"}, QDir::Files, QDirIterator::Subdirectories);
    QStringList found;
    while (it.hasNext()) {
      const QString manifest = it.next();
      if (fakes::fileBytes(manifest).contains(QByteArray::fromStdString("version_uid: \"" + versionUid + "\""))) {
        found << QFileInfo(manifest).absolutePath();
      }
    }
    EXPECT_EQ(found.size(), 1) << found.join(", ").toStdString();
    return found.value(0);
  }

  // Only files whose bytes match their content name are in the dependencies folder, none under a
  // temporary name, and nothing is left in the downloads folder but what a failed run verified.
  void expectOnlyVerifiedFiles(const ComposableVersion& v) {
    std::map<QString, std::string> wanted;
    for (const FileDownloadRequest& r : DepHelpers::getComposableDeps(v))
      wanted[QFileInfo(DepHelpers::depPath(r, deps)).fileName()] = r.checksum;
    for (const QString& name : fakes::folderEntries(deps)) {
      if (name.endsWith("[Vorlane].tar")) continue;  // a rebuilt final archive
      ASSERT_TRUE(wanted.count(name)) << "unexpected " << name.toStdString();
      EXPECT_EQ(fakes::fileMd5Base64(deps + name), wanted.at(name)) << name.toStdString();
    }
    QStringList kept;
    if (const auto* d = download().downloadingOrNull(); d && d->downloadFailure) {
      for (const DownloadingFile& file : d->downloadingFiles) {
        if (file.progress != 1.0) continue;
        kept << QFileInfo(QString::fromStdString(file.downloadFilePath)).fileName();
        EXPECT_EQ(fakes::fileMd5Base64(QString::fromStdString(file.downloadFilePath)), file.request.checksum);
      }
    }
    QStringList left = fakes::folderEntries(downloads);
    left.sort();
    kept.sort();
    EXPECT_EQ(left, kept);
  }

  std::shared_ptr<bool> save(const ComposableVersion& base) {
    auto done = std::make_shared<bool>(false);
    const Composable composable = fakes::runTask(c->notifier(composableStateControllerProvider(kComposable)).getData());
    launch(runSave(&c->notifier(composableVersionSaveControllerProvider(kComposable)), finalChecksumOf(base),
                   composable, base, done),
           "road save");
    return done;
  }
};

// The folder without what a save leaves out (Blender's numbered backups).
std::map<QString, QByteArray> savedFiles(const QString& folder) {
  std::map<QString, QByteArray> out = fakes::folderSnapshot(folder);
  for (auto it = out.begin(); it != out.end();) {
    it = it->first.contains(QRegularExpression(R"(\.blend\d+$)")) ? out.erase(it) : std::next(it);
  }
  return out;
}

void editScene(const QString& folder, const QByteArray& mark, int at) {
  QByteArray blend = fakes::fileBytes(folder + "/scene.blend");
  ASSERT_GT(blend.size(), at + mark.size());
  blend.replace(at, mark.size(), mark);
  fakes::touchFile(folder + "/scene.blend", blend);
  fakes::touchFile(folder + "/scene.blend1", "Blender's backup of " + mark);
}

TEST(SceneRoad, DownloadThroughFaultsUnpackEditSaveAndRebuildOnASecondMachine) {
  fakes::AccountFixture f;
  f.signIn(f.cloud->accountFirebaseUid());
  f.cloud->control("blender-versions/seed");

  RoadMachine a(f);
  const ComposableVersion published = a.latest();
  ASSERT_EQ(published.contentVersion, 3);
  const std::vector<FileDownloadRequest> files = DepHelpers::getComposableDeps(published);
  ASSERT_EQ(files.size(), 5u);

  // A mesh already there with the wrong bytes is fetched again; a damaged delta stops the run.
  QDir().mkpath(a.deps);
  fakes::touchFile(DepHelpers::depPath(files[1], a.deps), "not the mesh");
  f.cloud->control("downloads/faults", {{"key", "3902/delta-1"}, {"corrupt", true}});
  a.startDownload(published);
  ASSERT_TRUE(f.pumpUntil([&] { return a.failed(); }, 4000)) << a.download().logText();
  EXPECT_EQ(a.download().downloadingOrNull()->progress, -2);
  EXPECT_EQ(a.download().downloadingOrNull()->downloadFailure->kind(), FileDownloadFailure::Kind::checksumMismatch);
  f.pump(40);
  a.expectOnlyVerifiedFiles(published);
  EXPECT_FALSE(QFile::exists(DepHelpers::depPath(files[1], a.deps)) &&
               fakes::fileBytes(DepHelpers::depPath(files[1], a.deps)) == "not the mesh");

  // Retry: the damaged delta's body is cut short (the files verified before are not fetched again).
  const QString delta1 = QUrl(QString::fromStdString(files[3].url)).path();
  ASSERT_TRUE(delta1.endsWith("3902/delta-1.tar_delta")) << delta1.toStdString();
  const std::optional<QByteArray> delta1Bytes = f.cloud->storedFile(QStringLiteral("blender/3902/delta-1.tar_delta"));
  ASSERT_TRUE(delta1Bytes && delta1Bytes->size() > 2);
  f.cloud->control("downloads/faults", {{"key", "3902/delta-1"}, {"cut_after", delta1Bytes->size() / 2}});
  a.startDownload(published);
  ASSERT_TRUE(f.pumpUntil([&] { return a.failed(); }, 4000)) << a.download().logText();
  EXPECT_EQ(a.download().downloadingOrNull()->downloadFailure->kind(), FileDownloadFailure::Kind::downloadFailure);
  f.pump(40);
  a.expectOnlyVerifiedFiles(published);

  // Retry: the first delta trickles, and the user cancels in the middle of it.
  f.cloud->control("downloads/faults", {{"key", "3902/delta-1"}, {"slow", {{"chunk_bytes", 1}, {"interval_ms", 100}}}});
  a.startDownload(published);
  ASSERT_TRUE(f.pumpUntil([&] { return f.requests(delta1) >= 3; }, 4000)) << a.download().logText();
  a.downloader().cancelDownload();
  EXPECT_EQ(a.download(), ComposableVersionDownloadState::notDownloaded());
  f.pump(60);
  a.expectOnlyVerifiedFiles(published);
  EXPECT_FALSE(a.version().is<cv_state::Extracting>());
  EXPECT_TRUE(fakes::folderEntries(a.scenes).isEmpty());

  // Retry without faults: every file arrives and the scene is unpacked by the hand-over.
  f.cloud->control("downloads/faults/clear");
  a.startDownload(published);
  ASSERT_TRUE(f.pumpUntil([&] { return a.unpacked(); }, 6000))
      << a.download().logText() << " / " << a.version().logText();
  a.expectOnlyVerifiedFiles(published);
  for (const FileDownloadRequest& r : files)
    EXPECT_EQ(fakes::fileMd5Base64(DepHelpers::depPath(r, a.deps)), r.checksum);
  const QString folderA = a.sceneFolder(published.uid);
  ASSERT_FALSE(folderA.isEmpty());
  EXPECT_EQ(fakes::fileBytes(folderA + "/textures/wood.txt"), "A workshop scene.\nOiled.\n");
  EXPECT_EQ(
      fakes::fileMd5Base64(ComposableVersionStateController::getBlendFinalDepPath(finalChecksumOf(published), a.deps)),
      finalChecksumOf(published));
  EXPECT_TRUE(fakes::folderEntries(a.tmp).isEmpty());
  for (const QString& name : fakes::folderEntries(a.scenes)) EXPECT_FALSE(name.startsWith('.')) << name.toStdString();

  // The user edits the scene in Blender and adds a texture; Blender leaves a backup beside it.
  editScene(folderA, "EDITED-ON-A", 2048);
  fakes::touchFile(folderA + "/textures/stone.txt", "Granite.\n");
  ASSERT_TRUE(a.version().syncedOrNull());
  const ComposableVersion baseA = a.version().syncedOrNull()->data;
  auto saved = a.save(baseA);
  ASSERT_TRUE(f.pumpUntil([&] { return *saved; }, 6000)) << a.version().logText();
  const cv_state::Synced* afterSave = a.version().syncedOrNull();
  ASSERT_TRUE(afterSave);
  ASSERT_FALSE(afterSave->failure) << afterSave->failure->message();
  // The holder shows the base with wasLocalBuilding until the service's update of the version comes.
  EXPECT_EQ(afterSave->data.contentVersion, 3);
  EXPECT_TRUE(afterSave->wasLocalBuilding);
  const std::map<QString, QByteArray> edited = savedFiles(folderA);
  EXPECT_EQ(edited.at("textures/stone.txt"), "Granite.\n");

  // A second machine: nothing downloaded, nothing cached, no settings; the same account. Its
  // version holder has shown nothing yet, so the hand-over loads the version itself.
  const ComposableVersion saved4 = a.latest();
  ASSERT_EQ(saved4.contentVersion, 4);
  EXPECT_EQ(finalChecksumOf(saved4), createTar(folderA, a.home.filePath("check.tar")).toBase64().toStdString());
  RoadMachine b(f);
  ASSERT_TRUE(b.version().is<cv_state::NotSynced>());
  a.versionSub.reset();
  a.downloadSub.reset();
  b.startDownload(saved4);
  ASSERT_TRUE(f.pumpUntil([&] { return b.unpacked(); }, 6000))
      << b.download().logText() << " / " << b.version().logText();
  b.expectOnlyVerifiedFiles(saved4);
  const QString folderB = b.sceneFolder(saved4.uid);
  ASSERT_FALSE(folderB.isEmpty());
  EXPECT_EQ(fakes::folderSnapshot(folderB), edited);

  // Two saves back to back on the second machine, both handed the version it showed: they run in
  // turn, the later one on the content the first one made.
  const std::size_t updatesBefore = f.cloud->requests(kUpdatePath).size();
  const ComposableVersion baseB = b.version().syncedOrNull()->data;
  editScene(folderB, "FIRST-ON-B", 4096);
  auto first = b.save(baseB);
  editScene(folderB, "SECOND-ON-B", 8192);
  auto second = b.save(baseB);
  ASSERT_TRUE(f.pumpUntil([&] { return *first && *second; }, 8000)) << b.version().logText();
  const auto updates = f.cloud->requests(kUpdatePath);
  ASSERT_EQ(updates.size(), updatesBefore + 2);
  EXPECT_EQ(Json::parse(updates[updatesBefore].body.toStdString())["composable_type_in"]["previous_content_version"],
            4);
  EXPECT_EQ(
      Json::parse(updates[updatesBefore + 1].body.toStdString())["composable_type_in"]["previous_content_version"], 5);
  const cv_state::Synced* end = b.version().syncedOrNull();
  ASSERT_TRUE(end);
  ASSERT_FALSE(end->failure) << end->failure->message();
  EXPECT_TRUE(end->wasLocalBuilding);
  EXPECT_EQ(b.c->read(localBuildingComposableVersionProvider(kComposable)), std::nullopt);
  EXPECT_TRUE(fakes::folderEntries(b.tmp).isEmpty()) << fakes::folderEntries(b.tmp).join(", ").toStdString();

  // The deltas of the two saves chain: a third machine rebuilds the second machine's folder.
  const ComposableVersion saved6 = b.latest();
  ASSERT_EQ(saved6.contentVersion, 6);
  EXPECT_EQ(finalChecksumOf(saved6), createTar(folderB, b.home.filePath("check.tar")).toBase64().toStdString());
  b.versionSub.reset();
  b.downloadSub.reset();
  RoadMachine third(f);
  third.startDownload(saved6);
  ASSERT_TRUE(f.pumpUntil([&] { return third.unpacked(); }, 6000))
      << third.download().logText() << " / " << third.version().logText();
  EXPECT_EQ(fakes::folderSnapshot(third.sceneFolder(saved6.uid)), savedFiles(folderB));
}

}  // namespace
}  // namespace vorlane::scene_road_test
