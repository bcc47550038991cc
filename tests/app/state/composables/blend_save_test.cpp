// A scene saved in Blender becomes the version's next content, on the real version holder against
// the fake cloud: tar of the scene folder, delta with the codec, upload slot, upload, version
// update, cache write. The rebuilt archive of the new content is checked by applying the uploaded
// delta to the base archive.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <coroutine>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data_models/composables/dep_helpers.h"
#include "app/hdiff/hdiff_z_patch.h"
#include "app/state/composables/blend_save_pacing.h"
#include "app/state/composables/composable_version_save_controller.h"
#include "app/state/composables/local_building_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/state/storage/file_cleanup_controller.h"
#include "app/storage/dep_files.h"
#include "app/storage/on_disk_layout.h"
#include "app/storage/pending_saves.h"
#include "app/storage/scene_tar/scene_tar.h"
#include "app/utils/async.h"
#include "app/utils/path_helpers.h"
#include "tests/app/state/composables/version_holder_fixture.h"
#include "tests/support/test_files.h"

using namespace vorlane;

namespace blend_save_test {
namespace {

constexpr std::int64_t kHall = 302;
constexpr std::int64_t kHallVersion = 3202;
const QString kUpdatePath = QStringLiteral("/composable-api/v2/composable-versions/3202/update");

// Frames that end only when the test says so.
struct HeldFrames {
  std::vector<std::coroutine_handle<>> waiting;
  struct Awaiter {
    HeldFrames& frames;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { frames.waiting.push_back(h); }
    void await_resume() const noexcept {}
  };
  void tick() {
    std::vector<std::coroutine_handle<>> due = std::move(waiting);
    for (std::coroutine_handle<> h : due) h.resume();
  }
};

QCoro::Task<> heldFrame(std::shared_ptr<HeldFrames> frames) { co_await HeldFrames::Awaiter{*frames}; }
QCoro::Task<> noFrame() { co_return; }

QCoro::Task<> runSave(ComposableVersionSaveController* saves, std::string finalChecksum, Composable composable,
                      ComposableVersion version, bool* done) {
  co_await saves->updateBlendScene(std::move(finalChecksum), std::move(composable), std::move(version));
  *done = true;
}

QCoro::Task<> runSmooth(ComposableVersionSaveController* saves, double p, ComposableVersion base, bool* done) {
  co_await saves->smoothUploadProgress(p, std::move(base));
  *done = true;
}

QByteArray noise(int size, quint32 seed) {
  QByteArray out(size, '\0');
  QRandomGenerator gen(seed);
  for (char& c : out) c = static_cast<char>(gen.bounded(256));
  return out;
}

QString depPath(const std::string& checksum, FileDownloadType kind, const QString& deps) {
  return DepHelpers::depPath(FileDownloadRequest{checksum, std::move(kind), {}, {}}, deps);
}

std::string finalChecksumOf(const ComposableVersion& v) {
  const auto* blender = v.composableType.as<SceneComposableType>()->sceneType.as<BlenderSceneType>();
  if (const auto* ready = blender->blendSceneStatus.as<ReadyBlendSceneStatus>()) return ready->blendFinalChecksum;
  return blender->blendSceneStatus.as<TestingBlendSceneStatus>()->blendFinalChecksum;
}

void writeManifest(const QString& folder, const std::string& composableUid, const std::string& versionUid) {
  fakes::touchFile(folder + "/scene.yaml",
                   QByteArray::fromStdString("composable_uid: \"" + composableUid + "\"\nversion_uid: \"" + versionUid +
                                             "\"\nversion: \"0.0.1\""));
}

// The hall's version 3202 extracted in a scene folder, its archive in the dependencies folder
// under the checksum the service holds, the holder synced.
struct SaveFixture {
  test::VersionHolderFixture fx;
  QString scenes = fx.files.filePath("Scenes");
  QString tmp = fx.files.filePath("tmp");
  QString deps = fx.files.filePath("deps") + "/";
  QString folder = scenes + "/Stone Hall";
  std::shared_ptr<HeldFrames> frames = std::make_shared<HeldFrames>();
  std::vector<std::optional<std::int64_t>> marker;
  std::optional<state::Subscription> markerSub;
  Composable composable = Composable::fromJson(*fakes::composableSeed().composable(kHall));
  ComposableVersion base;
  std::string baseChecksum;

  explicit SaveFixture(bool manualFrames = false) {
    QDir().mkpath(tmp);
    QDir().mkpath(deps);
    BlendSavePacing pacing;
    pacing.stagePause = Duration::zero();
    auto given = frames;
    pacing.nextFrame = manualFrames ? std::function<QCoro::Task<>()>([given] { return heldFrame(given); })
                                    : std::function<QCoro::Task<>()>(noFrame);
    ServiceConfig services = fakes::servicesAt(fx.f.cloud->baseUrl());
    services.graphqlUrl = QUrl(fx.f.cloud->baseUrl().toString() + "/graphql");
    fx.extraOverrides = {fakes::folderAt(scenesFolderProvider, scenes), fakes::folderAt(tmpDirectoryProvider, tmp),
                         state::overrideWithValue(blendSavePacingProvider, pacing),
                         state::overrideWithValue(serviceConfigProvider, services)};
    fx.renew();
    fx.c->read(localSettingsStateProvider);
    fx.c->read(sceneLocationControllerProvider);
    fakes::processEventsUntil(
        [&] { return fx.c->read(sceneLocationControllerProvider).kind != SceneLocationState::Kind::uninitialized; });
    fx.putComposable(kHall);
    markerSub.emplace(fx.c->listen(localBuildingComposableVersionProvider(kHall),
                                   [this](const auto&, const std::optional<std::int64_t>& v) { marker.push_back(v); }));

    fakes::touchFile(folder + "/scene.blend", noise(200'000, 1));
    fakes::touchFile(folder + "/textures/wood.png", noise(50'000, 2));
    writeManifest(folder, composable.uid, "cv_3202");
    const QString baseTar = fx.files.filePath("base.tar");
    baseChecksum = createTar(folder, baseTar).toBase64().toStdString();
    QFile::rename(baseTar, finalArchive(baseChecksum));
    fx.control("composable-versions/update",
               Json{{"composable_version_id", kHallVersion},
                    {"diff",
                     {{"composable_type",
                       {{"scene_type", {{"blend_scene_status", {{"blend_final_checksum", baseChecksum}}}}}}}}},
                    {"push", "none"}});
    base = fakes::runTask(holder().fetchLatestData(false));
    fx.seen.clear();
    fx.reports->clear();
    marker.clear();
  }

  ComposableVersionStateController& holder() { return fx.holder(kHallVersion); }
  ComposableVersionSaveController& saves() {
    return fx.c->notifier(composableVersionSaveControllerProvider(composable.id));
  }
  QString finalArchive(const std::string& checksum) const { return depPath(checksum, FileDownloadType::tar(), deps); }
  // The base version's own files, as its download left them (their content is not read here).
  void downloadBase() {
    for (const FileDownloadRequest& dep : DepHelpers::getComposableDeps(base)) {
      if (!QFile::exists(DepHelpers::depPath(dep, deps))) fakes::touchFile(DepHelpers::depPath(dep, deps), "dep");
    }
  }
  // The user's edit in Blender: the scene changes a little, a backup appears beside it.
  void edit(quint32 seed) {
    QByteArray blend = fakes::fileBytes(folder + "/scene.blend");
    blend.replace(1000 + static_cast<int>(seed) * 10, 8, noise(8, seed));
    fakes::touchFile(folder + "/scene.blend", blend);
    fakes::touchFile(folder + "/scene.blend1", "backup");
  }
  std::shared_ptr<bool> save(std::optional<ComposableVersion> version = std::nullopt,
                             std::optional<std::string> checksum = std::nullopt) {
    auto done = std::make_shared<bool>(false);
    launch(runSave(&saves(), checksum.value_or(baseChecksum), composable, version.value_or(base), done.get()));
    return done;
  }
  bool finish(const std::shared_ptr<bool>& done) {
    return fx.f.pumpUntil([&] { return *done; }, 6000) && fx.settle();
  }
  const cv_state::Synced* synced() { return fx.state(kHallVersion).syncedOrNull(); }
  std::vector<QByteArray> updateBodies() {
    std::vector<QByteArray> out;
    for (const auto& r : fx.f.cloud->requests(kUpdatePath)) out.push_back(r.body);
    return out;
  }
  QStringList tmpLeft() const { return QDir(tmp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden); }
  QStringList deltasInDeps() const { return QDir(deps).entryList({"*.tar_delta"}, QDir::Files | QDir::Hidden); }
  // The version the last save made, as the cache holds it.
  ComposableVersion cachedHall() {
    return ComposableVersion::fromJson(Json::parse(fx.cachedVersion(kHallVersion)->data));
  }
  // What the add-ons were told, by stage.
  std::vector<std::string> told();
};

// What the holder went through, busy steps by their labels, progress above 0 left out.
std::vector<std::string> stagesOf(const std::vector<ComposableVersionState>& states) {
  std::vector<std::string> out;
  for (const ComposableVersionState& s : states) {
    if (const auto* b = s.as<cv_state::BuildingDelta>()) {
      out.push_back("buildingDelta " + std::to_string(b->progress).substr(0, 3) + " " + b->progressMessage + " / " +
                    b->progressDescription);
    } else if (const auto* u = s.as<cv_state::Updating>()) {
      if (u->progress == 0) out.push_back("updating 0");
    } else if (const auto* y = s.syncedOrNull()) {
      out.push_back(std::string("synced") +
                    (y->failure ? " " + y->failure->toString().substr(0, y->failure->toString().find('(')) : ""));
    } else {
      out.push_back(s.toString().substr(0, 30));
    }
  }
  return out;
}

// A folder that takes no new file while this lives, as a full disk: a full tmpfs mounted over it
// where this may mount one (root), else its write permission taken away (which root ignores).
class RefusingFolder {
 public:
  static std::unique_ptr<RefusingFolder> over(const QString& folder) {
    auto out = std::unique_ptr<RefusingFolder>(new RefusingFolder(folder));
    if (::geteuid() != 0) {
      if (::chmod(out->path_.constData(), 0555) != 0) return nullptr;
      out->readOnly_ = true;
      return out;
    }
    // What the folder holds stays readable on the tmpfs.
    std::map<QString, QByteArray> held;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) held[name] = fakes::fileBytes(folder + "/" + name);
    if (::mount("tmpfs", out->path_.constData(), "tmpfs", 0, "size=2m") != 0) return nullptr;
    out->mounted_ = true;
    for (const auto& [name, bytes] : held) fakes::touchFile(folder + "/" + name, bytes);
    const int fd = ::open((out->path_ + "/filler").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    const QByteArray page(4096, 'f');
    while (::write(fd, page.constData(), static_cast<size_t>(page.size())) > 0) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full ? std::move(out) : nullptr;
  }
  ~RefusingFolder() {
    if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
    if (readOnly_) ::chmod(path_.constData(), 0755);
  }

 private:
  explicit RefusingFolder(const QString& folder) : path_(QFile::encodeName(folder)) {}
  QByteArray path_;
  bool mounted_ = false;
  bool readOnly_ = false;
};

std::vector<std::string> SaveFixture::told() {
  std::vector<std::string> out;
  for (const auto& r : *fx.reports) {
    const std::vector<std::string> stage = stagesOf({r.state});
    out.push_back(stage.empty() ? "updating above 0" : stage[0]);
  }
  return out;
}

}  // namespace

TEST(BlendSave, ASaveUploadsTheDeltaUpdatesTheVersionAndKeepsTheNewArchive) {
  SaveFixture s;
  s.edit(1);
  auto done = s.save();
  ASSERT_TRUE(s.finish(done));

  EXPECT_EQ(stagesOf(s.fx.seen[kHallVersion]),
            (std::vector<std::string>{"buildingDelta 0.0 Creating Delta / Capturing project file changes...",
                                      "buildingDelta 0.2 Creating Delta / Capturing project file changes...",
                                      "buildingDelta 0.2 Moving Files / Preparing files for upload...", "updating 0",
                                      "synced"}));
  // One notice a stage.
  EXPECT_EQ(s.told(), (std::vector<std::string>{"buildingDelta 0.0 Creating Delta / Capturing project file changes...",
                                                "buildingDelta 0.2 Moving Files / Preparing files for upload...",
                                                "updating 0", "synced"}));
  EXPECT_EQ(s.marker, (std::vector<std::optional<std::int64_t>>{kHallVersion, std::nullopt}));

  // The body, byte for byte, with the slot the service handed out.
  const std::vector<QByteArray> bodies = s.updateBodies();
  ASSERT_EQ(bodies.size(), 1u);
  const QRegularExpressionMatch slot =
      QRegularExpression(R"re("blend_delta_upload_slot_uid":"([^"]+)","blend_final_checksum":"([^"]+)")re")
          .match(QString::fromUtf8(bodies[0]));
  ASSERT_TRUE(slot.hasMatch());
  const std::string slotUid = slot.captured(1).toStdString();
  const std::string newChecksum = slot.captured(2).toStdString();
  EXPECT_EQ(
      bodies[0].toStdString(),
      R"({"name":"Blend Original","platform_type":"BlenderPlatformType","auto_generate_proxy":false,"composable_type_in":{"previous_content_version":2,"composable_type_key":"SceneComposableType","scene_type":{"scene_type_key":"BlenderComposableSceneType","delta_update":{"blend_delta_upload_slot_uid":")" +
          slotUid + R"(","blend_final_checksum":")" + newChecksum + R"("}}}})");
  const auto slotRequests = s.fx.f.cloud->graphqlRequests("CreateUploadSlot");
  ASSERT_EQ(slotRequests.size(), 1);
  EXPECT_NE(slotRequests[0].body.indexOf(R"("file_class":"scene_blend_delta")"), -1);

  // The uploaded delta turns the base archive into the tar of the edited folder, without the backup.
  const std::optional<QString> key = s.fx.f.cloud->uploadedKey(QString::fromStdString(slotUid));
  ASSERT_TRUE(key);
  const QByteArray delta = *s.fx.f.cloud->storedFile(*key);
  const QString deltaDep = depPath(fakes::md5Base64(delta), FileDownloadType::tarDelta(), s.deps);
  EXPECT_EQ(fakes::fileBytes(deltaDep), delta);
  const QString rebuilt = s.fx.files.filePath("rebuilt.tar");
  ASSERT_TRUE(fakes::runTask(HDiffZPatch::patchFileAsync(s.finalArchive(s.baseChecksum), deltaDep, rebuilt)));
  EXPECT_EQ(fakes::md5Base64(fakes::fileBytes(rebuilt)), newChecksum);
  EXPECT_EQ(createTar(s.folder, s.fx.files.filePath("expected.tar")).toBase64().toStdString(), newChecksum);
  // The new tar stays as the archive of the new content; nothing is left in the temporary folder.
  EXPECT_EQ(fakes::fileBytes(s.finalArchive(newChecksum)), fakes::fileBytes(rebuilt));
  EXPECT_TRUE(s.tmpLeft().isEmpty()) << s.tmpLeft().join(", ").toStdString();

  // The holder keeps the base version's data, with the made version's flags, until the service's
  // own update of it arrives; the cache holds the made version.
  const cv_state::Synced* end = s.synced();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->data, s.base);
  EXPECT_TRUE(end->wasLocalBuilding);
  EXPECT_EQ(finalChecksumOf(s.cachedHall()), newChecksum);
  EXPECT_FALSE(end->failure);
  EXPECT_EQ(end->loadSource, LoadSource::network());
  const cv_state::Synced toldEnd = *s.fx.reports->back().state.syncedOrNull();
  EXPECT_EQ(toldEnd.data.contentVersion, 3);
  EXPECT_FALSE(toldEnd.wasLocalBuilding);
  EXPECT_EQ(end->downloaded, toldEnd.downloaded);
  EXPECT_EQ(end->extracted, toldEnd.extracted);
  EXPECT_EQ(Json::parse(s.fx.cachedVersion(kHallVersion)->data)["content_version"], 3);
  EXPECT_EQ(s.fx.cachedVersion(kHallVersion)->contentVersion, 3);
  EXPECT_FALSE(s.fx.logged("needs compacting"));
}

TEST(BlendSave, SavesBackToBackRunInTurnAndTheWaitingOnesCoalesceOntoTheNewContent) {
  SaveFixture s;
  s.edit(1);
  auto first = s.save();
  // The bridge hands over the version it knows, the one the first save builds on.
  s.edit(2);
  auto second = s.save();
  s.edit(3);
  auto third = s.save();
  ASSERT_TRUE(s.finish(first));
  ASSERT_TRUE(s.finish(second));
  ASSERT_TRUE(s.finish(third));

  const std::vector<QByteArray> bodies = s.updateBodies();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(Json::parse(bodies[0].toStdString())["composable_type_in"]["previous_content_version"], 2);
  EXPECT_EQ(Json::parse(bodies[1].toStdString())["composable_type_in"]["previous_content_version"], 3);
  // The follow-up built on the archive the first one kept: no rebuild of the chain.
  EXPECT_FALSE(s.fx.logged("needs compacting"));
  // The marker stays set from the first start to the last end.
  EXPECT_EQ(s.marker, (std::vector<std::optional<std::int64_t>>{kHallVersion, std::nullopt}));
  const cv_state::Synced* end = s.synced();
  ASSERT_TRUE(end);
  EXPECT_FALSE(end->failure);
  // The holder shows the base of the last save, the content the first one made.
  EXPECT_EQ(end->data.contentVersion, 3);
  EXPECT_EQ(s.cachedHall().contentVersion, 4);
  EXPECT_EQ(finalChecksumOf(s.cachedHall()),
            createTar(s.folder, s.fx.files.filePath("expected.tar")).toBase64().toStdString());
}

TEST(BlendSave, FailedSavesEndSyncedOnTheBaseVersionWithTheBuildingFailure) {
  struct Case {
    const char* name;
    std::function<void(SaveFixture&)> arrange;
    std::string message;  // after "Failed to build blend scene: Exception: "
    bool passesUpdateFailure;
  };
  const std::vector<Case> cases = {
      {"no scene folder", [](SaveFixture& s) { QFile::remove(s.folder + "/scene.yaml"); },
       "Blend scene folder not found", false},
      {"two folders of the version",
       [](SaveFixture& s) { writeManifest(s.scenes + "/Stone Hall copy", s.composable.uid, "cv_3202"); },
       "Blend scene folder is ambiguous: 2 folders hold cv_3202", false},
      {"upload answered 200", [](SaveFixture& s) { s.fx.f.cloud->failNext("/_storage/upload", 1, 200); },
       "Upload failed with status code: 200", true},
      {"upload slot unreachable", [](SaveFixture& s) { s.fx.f.cloud->failNext("/graphql", 1, 500); },
       "Failed to connect to Vorlane.", true},
      {"upload slot refused for a reason the app does not know",
       [](SaveFixture& s) {
         s.fx.f.cloud->failNext("/graphql", 1, 200, R"({"data":null,"errors":[{"message":"slot quota"}]})");
       },
       "An unknown error occured when creating upload slot.", true},
      {"content moved on at the service",
       [](SaveFixture& s) {
         s.fx.control(
             "composable-versions/update",
             Json{{"composable_version_id", kHallVersion}, {"diff", {{"content_version", 5}}}, {"push", "none"}});
       },
       "Composable version content has moved on (40911)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveFixture s;
    c.arrange(s);
    s.edit(1);
    auto done = s.save();
    ASSERT_TRUE(s.finish(done));
    const cv_state::Synced* end = s.synced();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->data, s.base);
    EXPECT_FALSE(end->wasLocalBuilding);
    ASSERT_TRUE(end->failure);
    EXPECT_TRUE(end->failure->is<cv_failure::BuildingFailure>());
    EXPECT_EQ(end->failure->message(), "Failed to build blend scene: Exception: " + c.message);
    bool sawUpdateFailure = false;
    for (const auto& st : s.fx.seen[kHallVersion]) {
      if (const auto* y = st.syncedOrNull(); y && y->failure && y->failure->is<cv_failure::UpdateFailure>()) {
        sawUpdateFailure = true;
        EXPECT_EQ(y->failure->message(), "Exception: " + c.message);
      }
    }
    EXPECT_EQ(sawUpdateFailure, c.passesUpdateFailure);
    // The add-ons hear each stage once and one final notice, the building failure.
    std::vector<std::string> stages = {"buildingDelta 0.0 Creating Delta / Capturing project file changes..."};
    if (c.passesUpdateFailure) {
      stages.insert(stages.end(), {"buildingDelta 0.2 Moving Files / Preparing files for upload...", "updating 0"});
    }
    stages.push_back("synced CVFailure.buildingFailure");
    std::vector<std::string> told = s.told();
    std::erase(told, "updating above 0");
    EXPECT_EQ(told, stages);
    EXPECT_EQ(s.fx.reports->back().state, ComposableVersionState(*end));
    EXPECT_EQ(s.marker.back(), std::nullopt);
    EXPECT_TRUE(s.tmpLeft().isEmpty()) << s.tmpLeft().join(", ").toStdString();
    // Nor a delta that no version names.
    EXPECT_TRUE(s.deltasInDeps().isEmpty()) << s.deltasInDeps().join(", ").toStdString();
    // The base archive is untouched; a failed save keeps no archive of content the service never took.
    EXPECT_TRUE(QFile::exists(s.finalArchive(s.baseChecksum)));
    EXPECT_EQ(QDir(s.deps).entryList({"*.tar"}, QDir::Files).size(), 1);
  }
}

TEST(BlendSave, AnUploadCutWithoutAnAnswerEndsInTheFailureNotInUpdating) {
  SaveFixture s;
  // Every attempt, the network layer's own resend included.
  s.fx.f.cloud->dropNext("/_storage/upload", 5);
  s.edit(1);
  auto done = s.save();
  ASSERT_TRUE(s.finish(done));
  const cv_state::Synced* end = s.synced();
  ASSERT_TRUE(end);
  ASSERT_TRUE(end->failure);
  EXPECT_EQ(end->failure->message(),
            "Failed to build blend scene: Exception: No internet connection. Please check your network.")
      << end->failure->message();
  EXPECT_EQ(s.marker.back(), std::nullopt);
  EXPECT_TRUE(s.updateBodies().empty());
}

// A dependency folder that takes no more files: by the time the delta would go there the service
// holds the new content, so the save ends well; it leaves no work file and no partial one.
TEST(BlendSave, ADependencyFolderThatTakesNoFileLeavesNoWorkFileBehind) {
  SaveFixture s;
  const std::unique_ptr<RefusingFolder> full = RefusingFolder::over(s.deps);
  if (!full) GTEST_SKIP() << "the dependency folder cannot be made to refuse files here";
  const QStringList before = QDir(s.deps).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
  s.edit(1);
  auto done = s.save();
  ASSERT_TRUE(s.finish(done));
  EXPECT_TRUE(s.tmpLeft().isEmpty()) << s.tmpLeft().join(", ").toStdString();
  EXPECT_EQ(QDir(s.deps).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), before);
  EXPECT_EQ(s.updateBodies().size(), 1u);
  ASSERT_TRUE(s.synced());
  EXPECT_FALSE(s.synced()->failure);
  EXPECT_TRUE(s.fx.logged("keeping the delta failed"));
}

// A tar the temporary folder cannot take ends the save before a digest, a delta or a version.
TEST(BlendSave, ATarThatCannotBeWrittenEndsTheSaveWithoutAVersion) {
  SaveFixture s;
  const std::unique_ptr<RefusingFolder> full = RefusingFolder::over(s.tmp);
  if (!full) GTEST_SKIP() << "the temporary folder cannot be made to refuse files here";
  const QStringList filled = fakes::folderEntries(s.tmp);
  s.edit(1);
  auto done = s.save();
  ASSERT_TRUE(s.finish(done));
  ASSERT_TRUE(s.synced() && s.synced()->failure);
  const std::string message = s.synced()->failure->message();
  EXPECT_EQ(message.rfind("Failed to build blend scene: Exception: Cannot write ", 0), 0u) << message;
  EXPECT_TRUE(s.fx.f.cloud->graphqlRequests("CreateUploadSlot").empty());
  EXPECT_TRUE(s.updateBodies().empty());
  EXPECT_EQ(fakes::folderEntries(s.tmp), filled);
  EXPECT_TRUE(s.deltasInDeps().isEmpty());
  EXPECT_EQ(QDir(s.deps).entryList({"*.tar"}, QDir::Files).size(), 1);
  EXPECT_EQ(s.marker.back(), std::nullopt);
}

// Runs the kill child `test` of this program in `home` (mode `mode`) until it prints a line that
// `held` matches, then kills it; the match, or none (the failure said) when it ended first.
QRegularExpressionMatch saveUntilKilled(const QTemporaryDir& home, const QString& mode, const QString& test,
                                        const QString& held, const std::map<QString, QString>& extra = {}) {
  const QString runtime = home.filePath("runtime");
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VORLANE_BLEND_SAVE_KILL_CHILD", mode);
  env.insert("HOME", home.path());
  env.insert("XDG_RUNTIME_DIR", runtime);
  // The child's folders land here, to be looked at once it is gone.
  env.insert("TMPDIR", home.path());
  for (const auto& [name, value] : extra) env.insert(name, value);
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=BlendSaveKillChild." + test});
  EXPECT_TRUE(child.waitForStarted(10000));
  QByteArray out;
  const QRegularExpression line(held);
  EXPECT_TRUE(fakes::processEventsUntil(
      [&] {
        out += child.readAllStandardOutput();
        return line.match(QString::fromUtf8(out)).hasMatch() || child.state() == QProcess::NotRunning;
      },
      120000));
  const QRegularExpressionMatch m = line.match(QString::fromUtf8(out));
  EXPECT_TRUE(m.hasMatch()) << out.toStdString() << child.readAllStandardError().toStdString();
  child.kill();
  EXPECT_TRUE(child.waitForFinished(10000));
  return m;
}

// Killed while its version update is in flight, a save leaves its delta only where the next
// start's clean-up takes it; the delta of the version saved before stays.
TEST(BlendSave, AKilledSaveLeavesNoDeltaAfterTheNextStart) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QRegularExpressionMatch m = saveUntilKilled(home, "1", "SavesUntilKilled", R"(held (\S+) (\S+)\n)");
  ASSERT_TRUE(m.hasMatch());

  // The next start: the temporary folder emptied, the dependency folder checked.
  const QString files = m.captured(1);
  OnDiskLayout layout(LayoutRoots{files, files, files});
  layout.tmpDirectory();
  const QString deps = layout.depsPath();
  const IntegrityCheckReport report = fakes::runTask(checkDependencyFolder(deps, QDateTime::currentDateTimeUtc()));
  EXPECT_TRUE(report.deleted.empty());
  EXPECT_EQ(QDir(deps).entryList({"*.tar_delta"}, QDir::Files | QDir::Hidden).join(", ").toStdString(),
            m.captured(2).toStdString());
}

// The service took the new content, but its answer never came: the delta and the new archive
// are kept, the version the service now holds is downloaded, and the next save builds on it.
TEST(BlendSave, AVersionWhoseAnswerWasLostIsDownloadedAndTheNextSaveBuildsOnIt) {
  SaveFixture s;
  s.downloadBase();
  s.fx.f.cloud->holdAnswersNext(kUpdatePath, 1, true);
  s.edit(1);
  auto lost = s.save();
  ASSERT_TRUE(s.finish(lost));
  ASSERT_TRUE(s.synced() && s.synced()->failure);
  const ComposableVersion taken = fakes::runTask(s.holder().fetchLatestData(true));
  ASSERT_EQ(taken.contentVersion, s.base.contentVersion + 1);
  EXPECT_TRUE(fakes::runTask(DepFiles::composableVersionIsDownloaded(taken, {s.deps, s.scenes})));
  EXPECT_TRUE(s.tmpLeft().isEmpty()) << s.tmpLeft().join(", ").toStdString();

  s.edit(2);
  auto next = s.save(taken, finalChecksumOf(taken));
  ASSERT_TRUE(s.finish(next));
  ASSERT_TRUE(s.synced());
  EXPECT_FALSE(s.synced()->failure) << s.synced()->failure->message();
  ASSERT_EQ(s.updateBodies().size(), 2u);
  EXPECT_EQ(Json::parse(s.updateBodies()[1])["composable_type_in"]["previous_content_version"], taken.contentVersion);
  EXPECT_EQ(s.cachedHall().contentVersion, taken.contentVersion + 1);
  EXPECT_TRUE(QDir(PendingSaves::folderOf(s.deps)).isEmpty());
}

// Killed while the service answers its version update, a save leaves its delta and archive where
// the next start finds them: the version the service holds by then is downloaded.
TEST(BlendSave, AKilledSaveWhoseUpdateTheServiceTookIsDownloadedAtTheNextStart) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString cloudState = home.filePath("cloud.json");
  const QRegularExpressionMatch m = saveUntilKilled(home, "answer", "SavesUntilKilledWhileTheServiceAnswers",
                                                    R"(held (\S+)\n)", {{"VORLANE_TEST_CLOUD_STATE", cloudState}});
  ASSERT_TRUE(m.hasMatch());

  // The next start, against the service as the kill left it.
  const QString files = m.captured(1);
  OnDiskLayout(LayoutRoots{files, files, files}).tmpDirectory();
  qputenv("VORLANE_TEST_CLOUD_STATE", cloudState.toUtf8());
  test::VersionHolderFixture fx;
  qunsetenv("VORLANE_TEST_CLOUD_STATE");
  const QString deps = files + "/deps/";
  fx.extraOverrides = {fakes::folderAt(depsPathProvider, deps)};
  fx.renew();
  fx.putComposable(kHall);
  const ComposableVersion taken = fakes::runTask(fx.holder(kHallVersion).fetchLatestData(true));
  ASSERT_EQ(taken.contentVersion, 3);
  EXPECT_TRUE(fakes::runTask(DepFiles::composableVersionIsDownloaded(taken, {deps, std::nullopt})));
  EXPECT_TRUE(QFile::exists(depPath(finalChecksumOf(taken), FileDownloadType::tar(), deps)));
}

TEST(BlendSaveKillChild, SavesUntilKilledWhileTheServiceAnswers) {
  if (qgetenv("VORLANE_BLEND_SAVE_KILL_CHILD") != "answer")
    GTEST_SKIP() << "run by AKilledSaveWhoseUpdateTheServiceTookIsDownloadedAtTheNextStart";
  SaveFixture s;
  s.downloadBase();
  s.fx.f.cloud->holdAnswersNext(kUpdatePath, 1);
  s.edit(1);
  auto save = s.save();
  ASSERT_TRUE(s.fx.f.pumpUntil([&] { return s.fx.f.cloud->heldCount() > 0; }));
  std::printf("held %s\n", s.fx.files.path().toLocal8Bit().constData());
  std::fflush(stdout);
  // Until the kill.
  s.fx.f.pumpUntil([] { return false; }, 100000);
}

TEST(BlendSaveKillChild, SavesUntilKilled) {
  if (qgetenv("VORLANE_BLEND_SAVE_KILL_CHILD") != "1")
    GTEST_SKIP() << "run by AKilledSaveLeavesNoDeltaAfterTheNextStart";
  SaveFixture s;
  s.edit(1);
  auto first = s.save();
  ASSERT_TRUE(s.finish(first));
  ASSERT_EQ(s.deltasInDeps().size(), 1) << s.deltasInDeps().join(", ").toStdString();
  const QString kept = s.deltasInDeps()[0];
  s.fx.f.cloud->holdNext(kUpdatePath, 1);
  s.edit(2);
  auto second = s.save();
  ASSERT_TRUE(s.fx.f.pumpUntil([&] { return s.fx.f.cloud->heldCount() > 0; }));
  std::printf("held %s %s\n", s.fx.files.path().toLocal8Bit().constData(), kept.toLocal8Bit().constData());
  std::fflush(stdout);
  // Until the kill.
  s.fx.f.pumpUntil([] { return false; }, 100000);
}

TEST(BlendSave, AMissingBaseArchiveIsRebuiltFirstAndAPresentOneIsNot) {
  SaveFixture s;
  QFile::remove(s.finalArchive(s.baseChecksum));
  s.edit(1);
  auto done = s.save();
  ASSERT_TRUE(s.finish(done));
  EXPECT_TRUE(s.fx.logged("needs compacting 2"));
  // Nothing here can rebuild the hall's archive (its source is not in the dependencies folder).
  ASSERT_TRUE(s.synced() && s.synced()->failure);
  EXPECT_EQ(s.synced()->failure->message().rfind("Failed to build blend scene: Exception: ", 0), 0u);
  EXPECT_TRUE(s.updateBodies().empty());
  EXPECT_EQ(s.marker.back(), std::nullopt);
}

TEST(BlendSave, TheFolderOfTheBaseVersionIsTarredBeforeAnotherOneOfTheComposable) {
  SaveFixture s;
  // An older version of the hall, extracted earlier, comes first in path order.
  const QString older = s.scenes + "/A older hall";
  fakes::touchFile(older + "/scene.blend", "the older scene");
  writeManifest(older, s.composable.uid, "cv_3201");
  s.edit(1);
  auto done = s.save();
  ASSERT_TRUE(s.finish(done));
  ASSERT_TRUE(s.synced());
  EXPECT_FALSE(s.synced()->failure);
  EXPECT_TRUE(s.fx.logged("taring " + s.folder.toStdString() + " -> "));
  EXPECT_EQ(finalChecksumOf(s.cachedHall()),
            createTar(s.folder, s.fx.files.filePath("expected.tar")).toBase64().toStdString());

  // Without a folder of the base version, the composable's folder is the one.
  SaveFixture t;
  const QString other = t.scenes + "/Hall elsewhere";
  QDir(t.folder).removeRecursively();
  fakes::touchFile(other + "/scene.blend", "moved scene");
  writeManifest(other, t.composable.uid, "cv_3201");
  auto again = t.save();
  ASSERT_TRUE(t.finish(again));
  EXPECT_TRUE(t.fx.logged("taring " + other.toStdString() + " -> "));
}

TEST(BlendSave, UploadProgressRisesByTenthsOfTheGapPerFrame) {
  SaveFixture s(true);
  auto& h = s.holder();
  h.publish(ComposableVersionState::updating(0, s.base));
  s.fx.seen.clear();
  std::vector<double> shown;
  const auto progressSeen = [&] {
    shown.clear();
    for (const auto& st : s.fx.seen[kHallVersion]) {
      if (const auto* u = st.as<cv_state::Updating>()) shown.push_back(u->progress);
    }
    return shown;
  };
  bool done = false;
  launch(runSmooth(&s.saves(), 0.05, s.base, &done));
  ASSERT_TRUE(done);  // a small gap is shown at once, without a frame
  EXPECT_EQ(progressSeen(), std::vector<double>{0.05});

  done = false;
  launch(runSmooth(&s.saves(), 0.5, s.base, &done));
  int frames = 0;
  while (!done && frames < 50) {
    s.frames->tick();
    ++frames;
  }
  ASSERT_TRUE(done);
  progressSeen();
  ASSERT_GE(shown.size(), 11u);
  for (std::size_t i = 1; i < shown.size(); ++i)
    EXPECT_NEAR(shown[i], 0.05 + 0.045 * static_cast<double>(i), 1e-9) << i;
  EXPECT_GE(shown.back(), 0.5 - 1e-9);
  EXPECT_LT(shown[shown.size() - 2], 0.5 - 1e-9);
  EXPECT_EQ(frames, static_cast<int>(shown.size()) - 1);

  const std::size_t before = shown.size();
  done = false;
  launch(runSmooth(&s.saves(), 0.505, s.base, &done));
  ASSERT_TRUE(done);
  EXPECT_EQ(progressSeen().size(), before);

  // Once the holder has left `updating`, a walk under way stops publishing.
  h.publish(ComposableVersionState::updating(0, s.base));
  done = false;
  launch(runSmooth(&s.saves(), 0.9, s.base, &done));
  const ComposableVersionState finished =
      ComposableVersionState::synced(s.base, LoadSource::network(), s.fx.now(), true, true, true);
  h.publish(finished);
  s.frames->tick();
  ASSERT_TRUE(done);
  EXPECT_EQ(s.fx.state(kHallVersion), finished);
}

}  // namespace blend_save_test
