// A Blender scene version's files becoming a scene folder: compaction with deltas made by the
// app's own codec, extraction into real folders, the hand-over after a download and the automatic
// check. The composable comes from the fake cloud over HTTP; the version is cached in SQLite.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/data_models/composables/dep_helpers.h"
#include "app/hdiff/hdiff_z_patch.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/composables/version_files_providers.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/logging.h"
#include "app/utils/path_helpers.h"
#include "tests/support/account_fixture.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/blender_version_json.h"
#include "tests/support/composable_seed.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/test_files.h"

namespace vorlane::scene_files_test {
namespace {

using fakes::ArchiveWriter;
using fakes::folderSnapshot;
using fakes::runTask;

// The same id goes into the record's JSON and into the provider key of the holder, so both must
// come from this constant for holder and record to meet.
constexpr std::int64_t kVersionId = 9101;
constexpr std::int64_t kComposableId = 301;

// The files one scene version needs, made for real: tars, deltas from the codec, captures.
struct SceneFilesVersion {
  // Filled by version() with the last state; versionOfTars() leaves it empty, since it only sees
  // finished tars.
  std::map<QString, QByteArray> finalFiles;
  Json json;
  // Base64 MD5 of the last tar. The JSON carries its own copy as blend_final_checksum, so a test
  // that changes one of them leaves the other as it was.
  std::string finalChecksum;
};

// Gives each test its own temp folders, fake account and container. The usual path is version() to
// make the files and JSON, show() to publish them as a Synced state, then a holder step through
// run(). The path members are built from dir, so dir has to be declared before them.
struct SceneFilesFixture {
  fakes::AccountFixture f;
  QTemporaryDir dir;
  // The trailing slash matters: tests build expected paths by plain concatenation, deps followed
  // by the file name.
  QString deps = dir.filePath("deps") + "/";
  QString scenes = dir.filePath("Scenes");
  QString tmp = dir.filePath("tmp");
  QString work = dir.filePath("work");
  // Shared with the starter lambda, which holds its own pointer to the list and so does not need
  // the fixture's address.
  std::shared_ptr<std::vector<std::int64_t>> downloadsStarted = std::make_shared<std::vector<std::int64_t>>();
  std::unique_ptr<state::Container> c;
  std::vector<ComposableVersionState> seen;
  std::optional<state::Subscription> sub;
  test::LogCapture logs{
      {.form = test::LogCapture::Form::message, .levels = {{"composable_version_state_controller", LogLevel::Finest}}}};

  // Only the work folder is created here. The deps folder appears with the first intoDeps(), and
  // the scenes folder is left to the extraction or to the test.
  SceneFilesFixture() {
    QDir().mkpath(work);
    f.signIn(f.cloud->accountFirebaseUid());
    auto started = downloadsStarted;
    ComposableVersionDownloadStarter starter = [started](state::Container&, const ComposableVersion& v) {
      started->push_back(v.id);
    };
    // The folder providers are overridden, so everything lands under the temp folder, and the
    // download starter only notes the version id. No download ever runs through it.
    c = f.makeContainer({fakes::folderAt(depsPathProvider, deps), fakes::folderAt(scenesFolderProvider, scenes),
                         fakes::folderAt(tmpDirectoryProvider, tmp),
                         state::overrideWithValue(composableVersionDownloadStarterProvider, starter)});
    c->read(localSettingsStateProvider);
    c->read(sceneLocationControllerProvider);
    // The scene location starts as uninitialized and settles through the event loop. Waiting here
    // keeps that startup phase out of the tests' own steps.
    fakes::processEventsUntil(
        [&] { return c->read(sceneLocationControllerProvider).kind != SceneLocationState::Kind::uninitialized; });
  }
  ~SceneFilesFixture() {
    sub.reset();
    c.reset();
  }

  // A tar of the given files.
  QString tarOf(const std::map<QString, QByteArray>& files, const QString& name) {
    const QString path = QDir(work).filePath(name);
    ArchiveWriter w(path);
    // The map iterates in key order, so the entries are written sorted by path whatever order the
    // test listed them in.
    for (const auto& [rel, content] : files) w.file(rel.toStdString(), content);
    return path;
  }
  // Moves a made file into deps under its content name; answers its Base64 MD5.
  std::string intoDeps(const QString& path, FileDownloadType type) {
    // The checksum decides the target name and has to be read before the move, because nothing is
    // left at the old path afterwards.
    const std::string checksum = fakes::fileMd5Base64(path);
    const QString target = DepHelpers::depPath(FileDownloadRequest{checksum, type, {}, {}}, deps);
    QDir().mkpath(deps);
    // QFile::rename does not overwrite. Equal content gives an equal name, so an earlier copy has
    // to go first or the move would fail.
    QFile::remove(target);
    EXPECT_TRUE(QFile::rename(path, target));
    return checksum;
  }
  std::string captureIntoDeps(const QByteArray& content, FileDownloadType type, const QString& name) {
    const QString path = QDir(work).filePath(name);
    ArchiveFixturePut(path, content);
    return intoDeps(path, type);
  }
  // A void helper because ASSERT_TRUE returns without a value and would not compile in a function
  // such as captureIntoDeps(). It replaces existing content, but the parent folder must already
  // exist. A failed open ends only this helper, not the calling test.
  static void ArchiveFixturePut(const QString& path, const QByteArray& content) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
  }

  // States of the scene over its saves: the source, then each later state as a delta.
  SceneFilesVersion version(const std::vector<std::map<QString, QByteArray>>& states, bool withScan = true,
                            bool withSky = true, bool skyHasHdr = true) {
    // State i becomes state<i>.tar, so three states give state0.tar to state2.tar, which make one
    // source and two deltas. The list must not be empty, as the first and last entries are used
    // unconditionally.
    std::vector<QString> tars;
    for (std::size_t i = 0; i < states.size(); ++i) tars.push_back(tarOf(states[i], QString("state%1.tar").arg(i)));
    SceneFilesVersion v = versionOfTars(tars, withScan, withSky, skyHasHdr);
    v.finalFiles = states.back();
    return v;
  }
  // The same from tars already made.
  SceneFilesVersion versionOfTars(const std::vector<QString>& tars, bool withScan = true, bool withSky = true,
                                  bool skyHasHdr = true) {
    SceneFilesVersion v;
    const QString srcDelta = QDir(work).filePath("src.delta");
    // An empty old path makes a delta from nothing, so the source file holds the whole first tar.
    // intoDeps() then moves src.delta away, which frees the name for a second call in the same
    // fixture.
    EXPECT_TRUE(runTask(HDiffZPatch::createDeltaAsync(QString(), tars[0], srcDelta)));
    const std::string src = intoDeps(srcDelta, FileDownloadType::tarZst());
    Json deltas = Json::array();
    // Each delta leads from tar i-1 to tar i, so the array's order is the order in which they must
    // be applied. With a single tar the loop does not run and the array stays empty.
    for (std::size_t i = 1; i < tars.size(); ++i) {
      const QString d = QDir(work).filePath(QString("d%1.delta").arg(i));
      EXPECT_TRUE(runTask(HDiffZPatch::createDeltaAsync(tars[i - 1], tars[i], d)));
      deltas.push_back(intoDeps(d, FileDownloadType::tarDelta()));
    }
    v.finalChecksum = fakes::fileMd5Base64(tars.back());
    Json status = fakes::blendStatusJson("TestingBlendSceneStatus", src, deltas);
    status["blend_final_checksum"] = v.finalChecksum;
    Json scan = nullptr;
    if (withScan) scan = fakes::versionScanJson(captureIntoDeps("glb mesh", FileDownloadType::glb(), "mesh.glb"));
    v.json = fakes::versionJson(kVersionId, "cv_scene_files", fakes::blenderSceneTypeJson(status, scan), kComposableId);
    if (withSky) {
      Json artifacts = Json::array();
      // No file is put into deps for this mask checksum. Extraction still succeeds with it in the
      // tests below, so of the two sky artifacts only the HDR one has to be on disk.
      artifacts.push_back(Json::array({"mask_asset", fakes::kChecksumZero}));
      if (skyHasHdr) {
        artifacts.push_back(Json::array({"hdr_asset", captureIntoDeps("hdr sky", FileDownloadType::hdr(), "sky.hdr")}));
      }
      v.json["ar_sky"] = fakes::versionSkyJson(artifacts);
    }
    return v;
  }

  // Subscribes on the first call only, and from then on each published state is appended to seen.
  // Later calls reuse that subscription, so a state is not recorded twice.
  ComposableVersionStateController& holder() {
    if (!sub) {
      sub.emplace(c->listen(composableVersionStateControllerProvider(kVersionId),
                            [this](const auto&, const ComposableVersionState& s) { seen.push_back(s); }));
    }
    return c->notifier(composableVersionStateControllerProvider(kVersionId));
  }
  const ComposableVersionState& state() { return c->read(composableVersionStateControllerProvider(kVersionId)); }
  // Works out a Synced state from the files on disk at this moment and publishes it. Damage to
  // deps or to the JSON must therefore come before this call to be noticed. Clearing seen last
  // means that it holds just what the step under test publishes, and the returned copy serves as
  // the state to compare with.
  cv_state::Synced show(const SceneFilesVersion& v) {
    const ComposableVersion record = ComposableVersion::fromJson(v.json);
    cv_state::Synced s =
        runTask(ComposableVersionStateController::freshSynced(*c, record, LoadSource::cache(std::nullopt)));
    holder().publish(s);
    seen.clear();
    return s;
  }
  // Writes the record to the cache database alone and leaves the holder untouched, so a test can
  // start from a holder that has not loaded anything.
  void cache(const SceneFilesVersion& v) {
    std::shared_ptr<LocalCacheDatabase> db = runTask(state::awaitData(*c, cacheDatabaseProvider));
    ComposableVersionStateController::writeToCache(ComposableVersion::fromJson(v.json), *db, std::nullopt, nullptr,
                                                   f.time->now());
  }
  // The failure text of a holder step, or "" when it succeeded.
  std::string run(QCoro::Task<> task) {
    try {
      runTask(std::move(task));
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  // The folder name comes from the app's own naming helper, fed with the seeded composable's name
  // and uid. This only computes the path: it neither creates the folder nor looks for it.
  QString newFolder() {
    return QDir(scenes).filePath(intialBlendSceneFolder(
        QString::fromStdString(composableName()),
        QString::fromStdString(fakes::composableSeed().composable(kComposableId)->at("uid").get<std::string>())));
  }
  static std::string composableName() {
    return fakes::composableSeed().composable(kComposableId)->at("name").get<std::string>();
  }
  // Walks the scenes and tmp folders to any depth and collects names starting with a dot or with
  // "compact-". The Hidden flag is needed, since Qt otherwise leaves dot entries out and work
  // folders would go unnoticed. Deps is not searched.
  std::vector<QString> hiddenLeftovers() const {
    std::vector<QString> out;
    for (const QString& root : {scenes, tmp}) {
      QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString p = it.next();
        const QString name = QFileInfo(p).fileName();
        if (name.startsWith('.') || name.startsWith("compact-")) out.push_back(p);
      }
    }
    return out;
  }
};

// Three saves of one scene that make the deltas do different work. The first edit appends six
// bytes (70,000 to 70,006) and adds stone.png. The second shrinks the blend file to 69,006 bytes,
// drops wood.png and changes stone.png. After the last state wood.png must not be expected.
const std::vector<std::map<QString, QByteArray>> kStates = {
    {{"scene.blend", QByteArray(70000, 'a')}, {"textures/wood.png", "wood"}},
    {{"scene.blend", QByteArray(70000, 'a') + "edit 1"},
     {"textures/wood.png", "wood"},
     {"textures/stone.png", "stone"}},
    {{"scene.blend", QByteArray(69000, 'a') + "edit 2"}, {"textures/stone.png", "stone 2"}},
};

TEST(SceneFilesCompaction, RebuildsTheFinalArchiveFromSourceAndDeltas) {
  for (std::size_t deltas : {0u, 1u, 2u}) {
    SceneFilesFixture fx;
    // Takes one state more than there are deltas: 0 gives only the source, 2 gives all three
    // states. The zero case covers a final archive that comes from the source alone.
    const std::vector<std::map<QString, QByteArray>> states(kStates.begin(), kStates.begin() + 1 + deltas);
    const SceneFilesVersion v = fx.version(states);
    const QString finalPath = ComposableVersionStateController::getBlendFinalDepPath(v.finalChecksum, fx.deps);
    EXPECT_EQ(finalPath, fx.deps + base64ToHex(QString::fromStdString(v.finalChecksum)) + "[Vorlane].tar");
    runTask(ComposableVersionStateController::compactVersion(*fx.c, v.finalChecksum, finalPath,
                                                             ComposableVersion::fromJson(v.json)));
    EXPECT_EQ(fakes::fileMd5Base64(finalPath), v.finalChecksum) << deltas << " deltas";
    EXPECT_EQ(fx.hiddenLeftovers(), std::vector<QString>{}) << "work folder left after " << deltas << " deltas";
  }
}

// Each case spoils one input, puts a marker file where the final archive belongs and expects
// compaction to fail without touching it. A rebuild that wrote straight to the final path would
// destroy the marker.
TEST(SceneFilesCompaction, FailuresLeaveAnExistingFinalArchive) {
  struct Case {
    const char* label;
    std::function<void(SceneFilesVersion&, const QString& deps)> spoil;
    std::string message;  // "" for a message made from the case
  };
  const Case cases[] = {
      {"delta damaged",
       [](SceneFilesVersion& v, const QString& deps) {
         const std::string d =
             v.json["composable_type"]["scene_type"]["blend_scene_status"]["blend_deltas"][0]["delta_checksum"];
         QFile file(DepHelpers::depPath(FileDownloadRequest{d, FileDownloadType::tarDelta(), {}, {}}, deps));
         // Halving the delta leaves it in place under its checksum name, so a test for mere
         // existence would still pass and the failure has to come from reading the content.
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         ASSERT_TRUE(file.resize(file.size() / 2));
       },
       "failed to compact"},
      {"source missing",
       [](SceneFilesVersion& v, const QString& deps) {
         const std::string s = v.json["composable_type"]["scene_type"]["blend_scene_status"]["blend_src_checksum"];
         QFile::remove(DepHelpers::depPath(FileDownloadRequest{s, FileDownloadType::tarZst(), {}, {}}, deps));
       },
       "failed to compact"},
      {"wrong final checksum", [](SceneFilesVersion& v, const QString&) { v.finalChecksum = fakes::kChecksumCounting; },
       ""},
  };
  for (const Case& c : cases) {
    SceneFilesFixture fx;
    SceneFilesVersion v = fx.version({kStates[0], kStates[1]});
    // Kept before the spoiling, because the last case overwrites finalChecksum and the expected
    // message names both values: first the checksum of the rebuilt tar, then the one asked for.
    const std::string good = v.finalChecksum;
    c.spoil(v, fx.deps);
    // Computed after the spoiling, so in the checksum case the marker lies under the wrong
    // checksum's name, which is the path that compaction is given.
    const QString finalPath = ComposableVersionStateController::getBlendFinalDepPath(v.finalChecksum, fx.deps);
    SceneFilesFixture::ArchiveFixturePut(finalPath, "archive from before");
    const std::string failure = fx.run(ComposableVersionStateController::compactVersion(
        *fx.c, v.finalChecksum, finalPath, ComposableVersion::fromJson(v.json)));
    const std::string expected =
        c.message.empty() ? "checksum mismatch " + good + " != " + std::string(fakes::kChecksumCounting) : c.message;
    EXPECT_EQ(failure, expected) << c.label;
    EXPECT_EQ(fakes::fileBytes(finalPath), "archive from before") << c.label;
    EXPECT_EQ(fx.hiddenLeftovers(), std::vector<QString>{}) << c.label;
  }
}

TEST(SceneFilesExtraction, NewFolderGetsArchiveManifestAndCaptures) {
  SceneFilesFixture fx;
  const SceneFilesVersion v = fx.version(kStates);
  fx.show(v);
  EXPECT_EQ(fx.run(fx.holder().extract()), "");

  const QString folder = fx.newFolder();
  const auto files = folderSnapshot(folder);
  for (const auto& [rel, content] : v.finalFiles) EXPECT_EQ(files.at(rel), content) << rel.toStdString();
  const std::string composableUid = fakes::composableSeed().composable(kComposableId)->at("uid");
  // The manifest is compared byte for byte, so its key order, its quotes and the absence of a
  // final newline are all part of what is checked.
  EXPECT_EQ(files.at("scene.yaml").toStdString(),
            "composable_uid: \"" + composableUid + "\"\nversion_uid: \"cv_scene_files\"\nversion: \"0.0.1\"");
  const ComposableVersion record = ComposableVersion::fromJson(v.json);
  ASSERT_TRUE(record.getBlendSceneEnvironmentMeshPath(folder) && record.getBlendSceneHdriPath(folder));
  EXPECT_EQ(fakes::fileBytes(*record.getBlendSceneEnvironmentMeshPath(folder)), "glb mesh");
  EXPECT_EQ(fakes::fileBytes(*record.getBlendSceneHdriPath(folder)), "hdr sky");
  EXPECT_EQ(fx.hiddenLeftovers(), std::vector<QString>{});

  // show() emptied the list, so these two entries are the whole extraction: one Extracting state,
  // then the Synced result.
  ASSERT_EQ(fx.seen.size(), 2u);
  EXPECT_TRUE(fx.seen[0].is<cv_state::Extracting>());
  const cv_state::Synced* done = fx.seen[1].syncedOrNull();
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->downloaded && done->extracted);
  EXPECT_FALSE(done->failure.has_value());
}

TEST(SceneFilesExtraction, ExistingFolderKeepsUserFilesAndGetsMissingOnesBack) {
  SceneFilesFixture fx;
  const SceneFilesVersion v = fx.version(kStates);
  fx.show(v);
  ASSERT_EQ(fx.run(fx.holder().extract()), "");
  const QString folder = fx.newFolder();
  SceneFilesFixture::ArchiveFixturePut(folder + "/scene.blend", "edited in Blender");
  QFile::remove(folder + "/textures/stone.png");
  // The composable uid is wrong here but the version uid still matches. The folder is expected to
  // be recognised as this version's all the same and to get its manifest rewritten.
  SceneFilesFixture::ArchiveFixturePut(folder + "/scene.yaml",
                                       "composable_uid: \"x\"\nversion_uid: \"cv_scene_files\"\nversion: \"0.0.1\"");

  // Published again so that the second extraction starts from a state worked out after the edits
  // above, not from the result of the first one.
  fx.show(v);
  ASSERT_EQ(fx.run(fx.holder().extract()), "");
  EXPECT_EQ(fakes::fileBytes(folder + "/scene.blend"), "edited in Blender");
  EXPECT_EQ(fakes::fileBytes(folder + "/textures/stone.png"), "stone 2");
  EXPECT_TRUE(fakes::fileBytes(folder + "/scene.yaml").startsWith("composable_uid: \"c_"));
  // One entry in total, hidden ones included, shows that the extraction reused the folder: no
  // dated sibling and no work entry lies beside it.
  EXPECT_EQ(QDir(fx.scenes).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
}

TEST(SceneFilesExtraction, TakenFolderNameGivesADatedSibling) {
  SceneFilesFixture fx;
  const SceneFilesVersion v = fx.version({kStates[0]});
  const QString taken = fx.newFolder();
  // The folder has the name that the extraction would choose but holds no manifest, so nothing
  // marks it as belonging to this version.
  QDir().mkpath(taken);
  SceneFilesFixture::ArchiveFixturePut(taken + "/other.txt", "someone else's");
  fx.show(v);
  ASSERT_EQ(fx.run(fx.holder().extract()), "");

  EXPECT_EQ(folderSnapshot(taken), (std::map<QString, QByteArray>{{"other.txt", "someone else's"}}));
  const QStringList all = QDir(fx.scenes).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  ASSERT_EQ(all.size(), 2) << all.join(", ").toStdString();
  // The listing may put either folder first, so the sibling is whichever entry does not have the
  // taken name.
  const QString sibling = all[0] == QFileInfo(taken).fileName() ? all[1] : all[0];
  // The suffix is a timestamp with six fractional digits, for example _2024-01-02T03:04:05.678901.
  // The folder name is escaped because it comes from seed data and might hold characters that are
  // special in a pattern.
  const QRegularExpression dated("^" + QRegularExpression::escape(QFileInfo(taken).fileName()) +
                                 R"(_\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}$)");
  EXPECT_TRUE(dated.match(sibling).hasMatch()) << sibling.toStdString();
  EXPECT_EQ(fakes::fileBytes(fx.scenes + "/" + sibling + "/scene.blend"), kStates[0].at("scene.blend"));
}

TEST(SceneFilesExtraction, InterruptedUnpackIsNotTakenForTheSceneFolderAndGoesAtTheNextExtraction) {
  SceneFilesFixture fx;
  const SceneFilesVersion v = fx.version({kStates[0]}, false, false);
  // What a run killed between the manifest and the rename leaves beside the folder.
  const QString leftover = QString(fx.scenes + "/%1extracting-Courtyard-abc123").arg(kWorkEntryPrefix);
  QDir().mkpath(leftover);
  SceneFilesFixture::ArchiveFixturePut(leftover + "/scene.blend", "half");
  // The leftover names the very version under test, so its manifest alone would make it look like
  // an extracted scene. Only the prefix of its folder name sets it apart.
  SceneFilesFixture::ArchiveFixturePut(leftover + "/scene.yaml",
                                       "composable_uid: \"c\"\nversion_uid: \"cv_scene_files\"\nversion: \"0.0.1\"");
  const cv_state::Synced shown = fx.show(v);
  EXPECT_FALSE(shown.extracted);
  ASSERT_EQ(fx.run(fx.holder().extract()), "");
  EXPECT_EQ(fakes::fileBytes(fx.newFolder() + "/scene.blend"), kStates[0].at("scene.blend"));
  // Nothing of ours is left beside the scene folders.
  const QStringList hidden =
      QDir(fx.scenes).entryList({QString(kWorkEntryPrefix) + "*"}, QDir::AllEntries | QDir::Hidden);
  EXPECT_TRUE(hidden.isEmpty()) << hidden.join(", ").toStdString();
}

TEST(SceneFilesExtraction, SkyCaptureWithoutHdrExtractsWithoutLightCapture) {
  SceneFilesFixture fx;
  // The last argument leaves out the hdr_asset entry while the sky capture itself stays, so the
  // record has a sky but no light capture file to copy.
  const SceneFilesVersion v = fx.version({kStates[0]}, true, true, false);
  fx.show(v);
  ASSERT_EQ(fx.run(fx.holder().extract()), "");
  EXPECT_FALSE(QFileInfo::exists(fx.newFolder() + "/light_captures"));
  ASSERT_TRUE(fx.state().syncedOrNull());
  EXPECT_TRUE(fx.state().syncedOrNull()->extracted);
}

TEST(SceneFilesExtraction, FailuresAreRecordedOnTheSyncedState) {
  struct Case {
    const char* label;
    std::function<void(SceneFilesFixture&, SceneFilesVersion&)> spoil;
    std::string message;
  };
  const Case cases[] = {
      {"a file missing",
       [](SceneFilesFixture& fx, SceneFilesVersion& v) {
         // The path is asked of the record itself and the removal asserted, so the case cannot
         // pass merely because the file was not there to begin with.
         const std::optional<QString> mesh = ComposableVersion::fromJson(v.json).getEnvironmentMeshPath(fx.deps);
         ASSERT_TRUE(mesh && QFile::remove(*mesh));
       },
       "composable version is not downloaded"},
      // Only a testing or ready Blender scene has files, so the file test turns the others away.
      {"an asset", [](SceneFilesFixture&, SceneFilesVersion& v) { v.json["composable_type"] = fakes::assetTypeJson(); },
       "composable version is not downloaded"},
      {"generating status",
       [](SceneFilesFixture&, SceneFilesVersion& v) {
         v.json["composable_type"]["scene_type"]["blend_scene_status"] = {
             {"status_type", "GeneratingBlendSceneStatus"}};
       },
       "composable version is not downloaded"},
      {"wrong final checksum",
       [](SceneFilesFixture&, SceneFilesVersion& v) {
         // Only the JSON changes; source and deltas stay intact. The archive can still be rebuilt,
         // and the step fails when the result is compared with the recorded checksum.
         v.json["composable_type"]["scene_type"]["blend_scene_status"]["blend_final_checksum"] = fakes::kChecksumZero;
       },
       "checksum mismatch "},
      // A few kilobytes that would write a terabyte, which the next save would then tar.
      {"a sparse entry of a terabyte",
       [](SceneFilesFixture& fx, SceneFilesVersion& v) {
         const QString tar = QDir(fx.work).filePath("sparse.tar");
         {
           // The inner block ends the writer's life before versionOfTars() reads the tar.
           ArchiveWriter w(tar);
           // The sparse entry claims 1 << 40 bytes (1,099,511,627,776) but stores just 4,096 of
           // them, so the archive's own size says nothing about what unpacking would write.
           w.file("scene.blend", "blend")
               .sparseFile("textures/holes.exr", std::int64_t{1} << 40, QByteArray(4096, 'e'));
         }
         v = fx.versionOfTars({tar});
       },
       "Not enough room to unpack "},
      // Well within the disk, but far more than a scene of a few kilobytes holds.
      {"a sparse entry of a gigabyte",
       [](SceneFilesFixture& fx, SceneFilesVersion& v) {
         const QString tar = QDir(fx.work).filePath("sparse.tar");
         {
           ArchiveWriter w(tar);
           // Here the claimed size is 1 << 30 bytes (1,073,741,824). A check against free disk
           // space alone could let this through, so the limit must also relate to the size of the
           // archive.
           w.file("scene.blend", "blend")
               .sparseFile("textures/holes.exr", std::int64_t{1} << 30, QByteArray(4096, 'e'));
         }
         v = fx.versionOfTars({tar});
       },
       "Not enough room to unpack "},
  };
  for (const Case& c : cases) {
    SceneFilesFixture fx;
    SceneFilesVersion v = fx.version({kStates[0]});
    // Spoiled before show(), so the published state already reflects the damage and extract()
    // meets it as it would in the app.
    c.spoil(fx, v);
    const cv_state::Synced start = fx.show(v);
    const std::string failure = fx.run(fx.holder().extract());
    // rfind with position 0 tests for a prefix. The expected texts are beginnings only, because
    // what follows, such as the two checksums, differs from run to run or case to case.
    EXPECT_EQ(failure.rfind(c.message, 0), 0u) << c.label << ": " << failure;
    const cv_state::Synced* after = fx.state().syncedOrNull();
    ASSERT_TRUE(after) << c.label;
    ASSERT_TRUE(after->failure.has_value()) << c.label;
    EXPECT_TRUE(after->failure->is<cv_failure::ExtractingFailure>()) << c.label;
    // The recorded failure carries the thrown text with "Exception: " in front, so the state and
    // the caller report the same cause.
    EXPECT_EQ(after->failure->message(), "Exception: " + failure) << c.label;
    EXPECT_EQ(after->data, start.data) << c.label;
    EXPECT_FALSE(after->extracted) << c.label;
    EXPECT_FALSE(QFileInfo::exists(fx.newFolder())) << c.label << ": no half scene folder";
    EXPECT_EQ(fx.hiddenLeftovers(), std::vector<QString>{}) << c.label;
  }
}

TEST(SceneFilesExtraction, RefusedOutsideSyncedWithoutChange) {
  SceneFilesFixture fx;
  const SceneFilesVersion v = fx.version({kStates[0]});
  // Puts the holder into the extracting state by hand, without a running task. extract() then has
  // to throw, while onDownloaded() returns normally and only logs, and neither may publish
  // anything.
  fx.holder().publish(ComposableVersionState::extracting(ComposableVersion::fromJson(v.json)));
  fx.seen.clear();
  EXPECT_EQ(fx.run(fx.holder().extract()).rfind("unhandled ComposableVersionState.extracting", 0), 0u);
  EXPECT_EQ(fx.run(fx.holder().onDownloaded()), "");
  EXPECT_TRUE(fx.seen.empty());
  EXPECT_NE(std::find_if(fx.logs.begin(), fx.logs.end(),
                         [](const std::string& l) { return l.rfind("onDownloaded when ", 0) == 0; }),
            fx.logs.end());
}

TEST(SceneFilesHandOver, DiscardedHolderLoadsTheVersionThenExtracts) {
  SceneFilesFixture fx;
  const SceneFilesVersion v = fx.version(kStates);
  fx.cache(v);
  // The version is in the cache but the holder has not loaded it, as when the holder was dropped
  // during a download. onDownloaded() must fetch the record itself before it can extract.
  ASSERT_TRUE(fx.holder().state().is<cv_state::NotSynced>());
  EXPECT_EQ(fx.run(fx.holder().onDownloaded()), "");
  const cv_state::Synced* done = fx.state().syncedOrNull();
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->downloaded && done->extracted);
  EXPECT_EQ(fakes::fileBytes(fx.newFolder() + "/scene.blend"), kStates[2].at("scene.blend"));

  // Already extracted: the flags only, no second extraction.
  fx.seen.clear();
  EXPECT_EQ(fx.run(fx.holder().onDownloaded()), "");
  // States may be published again while the flags are refreshed, so the test does not demand an
  // empty list, only that no Extracting state is among them.
  for (const auto& s : fx.seen) EXPECT_FALSE(s.is<cv_state::Extracting>());
  EXPECT_TRUE(fx.state().syncedOrNull()->extracted);
}

TEST(SceneFilesHandOver, MissingFilesFailTheHandOver) {
  SceneFilesFixture fx;
  SceneFilesVersion v = fx.version({kStates[0]});
  // Removed before show(), and one missing capture is enough: the archive files are all still in
  // deps, yet the hand-over must report the download as failed.
  const std::optional<QString> hdr = ComposableVersion::fromJson(v.json).getHdriPath(fx.deps);
  ASSERT_TRUE(hdr && QFile::remove(*hdr));
  fx.show(v);
  EXPECT_EQ(fx.run(fx.holder().onDownloaded()), "download was unsuccessful");
}

TEST(SceneFilesAutoCheck, DownloadsOnlyWhatTheUserDownloadedBeforeAndExtractsWhatIsDownloaded) {
  struct Case {
    const char* label;
    bool filesPresent;
    bool userDownloaded;
    bool expectDownload;
    bool expectExtracted;
  };
  const Case cases[] = {
      {"never downloaded, files available", false, false, false, false},
      {"downloaded before, files available", false, true, true, false},
      {"files present, not extracted", true, false, false, true},
  };
  for (const Case& c : cases) {
    SceneFilesFixture fx;
    const SceneFilesVersion v = fx.version({kStates[0]});
    // Taking the whole deps folder away before show() makes the version count as not downloaded,
    // which leads the check to the download question instead of to extraction.
    if (!c.filesPresent) QDir(fx.deps).removeRecursively();
    // The setting stores the version's uid, not its numeric id, so this text has to match the uid
    // given to versionJson().
    if (c.userDownloaded)
      runTask(fx.c->notifier(localSettingsStateProvider).addUserDownloadedComposable("cv_scene_files"));
    const cv_state::Synced shown = fx.show(v);
    EXPECT_EQ(fx.run(ComposableVersionStateController::_checkForAutoDownloadAndExtraction(*fx.c, kVersionId, shown)),
              "")
        << c.label;
    // The overridden starter just records the id and brings no files, which is why the case that
    // starts a download still ends up not extracted.
    EXPECT_EQ(*fx.downloadsStarted,
              c.expectDownload ? std::vector<std::int64_t>{kVersionId} : std::vector<std::int64_t>{})
        << c.label;
    EXPECT_EQ(fx.state().syncedOrNull()->extracted, c.expectExtracted) << c.label;
  }
}

TEST(SceneFilesAutoCheck, DoesNotRetryContentThatFailedToExtract) {
  SceneFilesFixture fx;
  SceneFilesVersion v = fx.version({kStates[0]});
  v.json["composable_type"]["scene_type"]["blend_scene_status"]["blend_final_checksum"] = fakes::kChecksumZero;
  const cv_state::Synced shown = fx.show(v);
  // The automatic check passes the extraction's failure on to its caller, so the first attempt
  // must return a text.
  EXPECT_NE(fx.run(ComposableVersionStateController::_checkForAutoDownloadAndExtraction(*fx.c, kVersionId, shown)), "");
  fx.show(v);
  // The argument is the same copy as before, taken ahead of the failure, so the refusal to try
  // again cannot come from it. show() has just emptied seen, so any state published now would
  // belong to this second check.
  EXPECT_EQ(fx.run(ComposableVersionStateController::_checkForAutoDownloadAndExtraction(*fx.c, kVersionId, shown)), "");
  EXPECT_TRUE(fx.seen.empty()) << "a second automatic extraction ran";
  // The user's own Extract still tries again.
  EXPECT_NE(fx.run(fx.holder().extract()), "");
  EXPECT_FALSE(fx.seen.empty());
}

}  // namespace
}  // namespace vorlane::scene_files_test
