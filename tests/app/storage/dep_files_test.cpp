/*
 * Checks how DepFiles answers whether a composable version or a take has its files on disk, and
 * how it finds scene folders by the uids in their scene.yaml manifests. The deps folder side
 * creates files at the paths DepHelpers computes, then asks again after each change, so every
 * answer can be tied to one file or folder. The scenes side works on a temporary copy of the
 * fixture tree, which a test may damage freely. Calls that return tasks go through runTask, and
 * several tests also check the DepHelpers log lines that tell why an answer was negative.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

#include "app/data_models/composables/dep_helpers.h"
#include "app/storage/dep_files.h"
#include "app/utils/logging.h"
#include "tests/app/data_models/composables/dep_versions.h"
#include "tests/support/blender_version_json.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/take_json.h"
#include "tests/support/test_files.h"

using namespace vorlane;
using namespace vorlane::test;
using fakes::runTask;

namespace dep_files_test {
namespace {

// Copies file by file and creates each parent folder on the way, so empty folders are not carried
// over. Hidden files are included, and linked folders are not entered because the iterator is not
// told to follow them. The target should be a fresh folder: QFile::copy refuses to overwrite,
// which would fail the assertion.
void copyTree(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = to + "/" + QDir(from).relativeFilePath(file);
    QDir().mkpath(QFileInfo(target).path());
    ASSERT_TRUE(QFile::copy(file, target)) << target.toStdString();
  }
}

// The "DepHelpers" logger at every level.
const test::LogCapture::Options kDepLog{
    .logger = "DepHelpers", .form = test::LogCapture::Form::levelled, .levels = {{"DepHelpers", LogLevel::Finest}}};

// The fixture scenes root copied to a temporary folder, with the cases a checkout cannot hold: an
// oversized manifest, a link to a folder outside the root and a linked manifest.
class DepFilesScenes : public ::testing::Test {
 protected:
  // Runs before each scene test on a new fixture object, so files removed by one test are back for
  // the next.
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    root_ = tmp_.filePath("scenes");
    copyTree(QStringLiteral(VORLANE_TEST_DATA_DIR "/dep_helpers/scenes"), root_);
    // The fields are well formed, which leaves size as the only ground for rejecting this
    // manifest. The "#" comment alone is kMaxManifestBytes + 1 bytes long, so the file exceeds the
    // cap however short the fields are.
    const QByteArray big = QByteArray("composable_uid: \"c-big\"\nversion_uid: \"cv-big\"\nversion: \"0.0.1\"\n") +
                           "#" + QByteArray(DepFiles::kMaxManifestBytes, 'x');
    fakes::touchFile(root_ + "/Big/scene.yaml", big);
    // This folder lies beside the scenes root, not in it, so "cv-linked" can be reached from the
    // root only through the link made next.
    fakes::touchFile(tmp_.filePath("outside/Linked/scene.yaml"),
                     "composable_uid: \"c-linked\"\nversion_uid: \"cv-linked\"\nversion: \"0.0.1\"");
    ASSERT_TRUE(QFile::link(tmp_.filePath("outside"), root_ + "/Outside link"));
    // Here the folder is real and only the manifest is a link. It points to Studio's manifest, so
    // following it would raise the count for "cv-studio" from 2 to 3.
    QDir().mkpath(root_ + "/Linked file");
    ASSERT_TRUE(QFile::link(root_ + "/Studio/scene.yaml", root_ + "/Linked file/scene.yaml"));
  }

  // The deps path ends in a slash, as it does in the other tests. SetUp does not create that
  // folder, since the scene lookups depend on the root alone.
  DepFiles::Folders folders() const { return {tmp_.filePath("deps") + "/", root_}; }
  // Turns a lookup result into text that a case table can hold: a path relative to the root, or
  // "none" when no folder was found.
  std::string relative(const std::optional<QString>& folder) const {
    return folder ? QDir(root_).relativeFilePath(*folder).toStdString() : "none";
  }

  // Owns everything on disk for the test and removes it on destruction. The root and the outside
  // folder are both inside it.
  QTemporaryDir tmp_;
  QString root_;
};

}  // namespace

TEST(DepFilesPresence, DownloadedOnlyWhenEveryListedFileIsInTheDepsFolder) {
  QTemporaryDir tmp;
  const QString deps = tmp.path() + "/";
  const ComposableVersion version = studioVersion();
  const auto list = DepHelpers::getComposableDeps(version);
  const DepFiles::Folders folders{deps, std::nullopt};

  EXPECT_FALSE(runTask(DepFiles::composableVersionIsDownloaded(version, folders))) << "empty folder";
  // Entry 2 is held back so that a single missing file decides the answer. The list must have at
  // least three entries for this and the later uses of list[2].
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i != 2) fakes::touchFile(DepHelpers::depPath(list[i], deps));
  }
  EXPECT_FALSE(runTask(DepFiles::composableVersionIsDownloaded(version, folders))) << "source missing";
  // A folder of the file's name is not the file.
  QDir().mkpath(DepHelpers::depPath(list[2], deps));
  EXPECT_FALSE(runTask(DepFiles::composableVersionIsDownloaded(version, folders))) << "folder in its place";
  // The folder has to go before a file can take the same path. rmdir removes only an empty folder,
  // which this one is.
  QDir().rmdir(DepHelpers::depPath(list[2], deps));
  fakes::touchFile(DepHelpers::depPath(list[2], deps));
  EXPECT_TRUE(runTask(DepFiles::composableVersionIsDownloaded(version, folders)));
  EXPECT_TRUE(runTask(DepFiles::depExists(list[2], deps)));

  // Nothing to download is never downloaded, whatever the folder holds.
  EXPECT_FALSE(runTask(DepFiles::composableVersionIsDownloaded(
      depVersion(fakes::blenderSceneTypeJson(fakes::blendStatusJson("GeneratingBlendSceneStatus", "", {}))), folders)));
}

// Grows the deps folder one step at a time: the mp4, the zip, the zip's unpacked folder, then the
// version's file. Only the state before the last missing piece arrives differs from the one after
// it, so a wrong answer points at that piece.
TEST(DepFilesPresence, TakeFilesNeedTheVersionsFilesAndTheUnpackedZips) {
  QTemporaryDir tmp;
  const QString deps = tmp.path() + "/";
  const auto dep = [](const char* checksum, FileDownloadType type) {
    return FileDownloadRequest{checksum, std::move(type), "https://cdn.example/f?Signature=s", Instant{}};
  };
  const std::vector<FileDownloadRequest> cv = {dep(fakes::kChecksumEmptyMd5, FileDownloadType::hdr())};
  const std::vector<FileDownloadRequest> video = {dep(fakes::kChecksumZero, FileDownloadType::mp4()),
                                                  dep(fakes::kChecksumCounting, FileDownloadType::zip())};
  // The capture has to exist before the calls whose log lines are checked.
  const test::LogCapture log(kDepLog);
  auto present = [&](const std::vector<FileDownloadRequest>& cvDeps) {
    return runTask(DepFiles::takeFilesPresent(cvDeps, video, "video", deps));
  };
  fakes::touchFile(DepHelpers::depPath(video[0], deps));
  EXPECT_FALSE(present({}));
  EXPECT_TRUE(log.holdsAtStart(std::string("FINER video take dep not found: ") + fakes::kChecksumCounting + ".zip"));
  fakes::touchFile(DepHelpers::depPath(video[1], deps));
  EXPECT_FALSE(present({})) << "the zip is there but not unpacked";
  // An empty folder is enough to count as unpacked; the zip's contents are not compared with it.
  QDir().mkpath(DepHelpers::getExtractedDepPath(fakes::kChecksumCounting, deps));
  EXPECT_TRUE(present({}));
  // The take's own files are complete by now, so the change from true to false comes from the
  // version's list alone.
  EXPECT_FALSE(present(cv)) << "the version's sky file is missing";
  fakes::touchFile(DepHelpers::depPath(cv[0], deps));
  EXPECT_TRUE(present(cv));
}

// Walks a still and then a video take from missing to complete. The files are touched without the
// contents their checksums stand for, so a true answer shows that presence is judged by path and
// not by hashing.
TEST(DepFilesTakes, ATakeIsDownloadedWhenItsListedFilesAndTheVersionsAreThere) {
  QTemporaryDir tmp;
  const QString deps = tmp.path() + "/";
  const test::LogCapture log(kDepLog);
  const ComposableVersion withSky =
      depVersion(fakes::standardSceneTypeJson(),
                 fakes::versionSkyJson(Json::array({Json::array({"hdr_asset", fakes::kChecksumZero})})));
  const auto touchAll = [&](const std::vector<FileDownloadRequest>& list) {
    for (const auto& d : list) fakes::touchFile(DepHelpers::depPath(d, deps));
  };

  Json stillJson = fakes::stillTakeJson(1);
  // No checksum: the depth is not needed, rather than a failure that would refetch forever.
  stillJson["take_type"]["still_ar_depth_checksum"] = nullptr;
  const Take still = Take::fromJson(stillJson);
  EXPECT_FALSE(runTask(DepFiles::takeIsDownloaded(still, std::nullopt, deps)));
  EXPECT_TRUE(log.holdsAtStart("FINER still take dep not found: AAECAwQFBgcICQoLDA0ODw==.json"));
  touchAll(DepHelpers::getTakeDeps(still, deps));
  EXPECT_TRUE(runTask(DepFiles::takeIsDownloaded(still, std::nullopt, deps)));
  // The same take was complete a moment ago without a version. Passing one adds its sky file to
  // the conditions, while std::nullopt leaves only the take's own files.
  EXPECT_FALSE(runTask(DepFiles::takeIsDownloaded(still, withSky, deps))) << "the version's sky is missing";
  touchAll(DepHelpers::getTakeCvDeps(withSky));
  EXPECT_TRUE(runTask(DepFiles::takeIsDownloaded(still, withSky, deps)));

  const Take video = Take::fromJson(fakes::videoTakeJson(2));
  const std::vector<FileDownloadRequest> videoDeps = DepHelpers::getTakeDeps(video, deps);
  touchAll(videoDeps);
  EXPECT_FALSE(runTask(DepFiles::takeIsDownloaded(video, withSky, deps))) << "the zips are not unpacked";
  // getTakeDeps sets extractZipPath on the entries that have to be unpacked; the others are
  // skipped here.
  for (const auto& d : videoDeps) {
    if (d.extractZipPath) QDir().mkpath(QString::fromStdString(*d.extractZipPath));
  }
  EXPECT_TRUE(runTask(DepFiles::takeIsDownloaded(video, withSky, deps)));
  // Entry 2 is the wav, as the log line below confirms. Removing it after everything was complete
  // shows that the answer is worked out from the disk again and not remembered.
  QFile::remove(DepHelpers::depPath(videoDeps[2], deps));
  EXPECT_FALSE(runTask(DepFiles::takeIsDownloaded(video, withSky, deps)));
  EXPECT_TRUE(log.holdsAtStart("FINER video take dep not found: YGFiY2RlZmdoaWprbG1ubw==.wav"));

  // Takes of these two types are never reported as downloaded, even with the version's sky file in
  // place.
  for (const Json& type :
       {Json{{"placeholder_type", "VideoARTakePlaceholderType"}, {"take_type_key", "PlaceholderTakeType"}},
        Json{{"take_type_key", "LidarTakeType"}}}) {
    EXPECT_FALSE(runTask(DepFiles::takeIsDownloaded(Take::fromJson(fakes::takeJsonWith(3, type)), withSky, deps)));
  }
}

TEST_F(DepFilesScenes, LookupsSkipDamagedManifestsAndLinks) {
  struct Case {
    // Selects the lookup: "version" searches by version uid, and the other value used,
    // "composable", by composable uid.
    const char* by;
    std::string uid;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"version", "cv-studio", "Studio"},                 // two folders name it: path order decides
      {"version", "cv-garden-2", "archive/2024/Garden"},  // past the broken manifest that names it too
      {"composable", "c-garden", "Garden old"},           // whatever version its manifest names
      {"version", "cv-nested", "none"},                   // a value that is a map
      {"version", "cv-list", "none"},                     // a value that is a list
      {"version", "cv-missing", "none"},                  // a field missing
      {"composable", "c-number", "none"},                 // a field that is not a text
      {"version", "cv-big", "none"},                      // over the size cap
      {"version", "cv-linked", "none"},                   // only reachable through a link
      {"version", "cv-root", "none"},                     // the root itself is no scene folder
      {"version", "cv-unknown", "none"},
  };
  for (const Case& c : cases) {
    // The two lookups take their arguments in opposite order. For "cv-garden-2" the result is an
    // absolute path under the root, which relative() cuts down to "archive/2024/Garden" for the
    // comparison.
    const auto folder = std::string(c.by) == "version"
                            ? runTask(DepFiles::getBlendSceneFolderByVersionUid(folders(), c.uid))
                            : runTask(DepFiles::getBlendSceneFolderByComposableUid(c.uid, folders()));
    EXPECT_EQ(relative(folder), c.expected) << c.by << " " << c.uid;
  }
}

TEST_F(DepFilesScenes, CountsEveryReadableManifestOfAVersion) {
  const test::LogCapture log(kDepLog);
  // The folder lookup settles on one match, so this count is what reveals that two folders carry
  // the same version. A damaged manifest is not counted: "cv-garden-2" is named by two files but
  // gives 1.
  EXPECT_EQ(runTask(DepFiles::getBlendSceneFolderMatchCountByVersionUid(folders(), "cv-studio")), 2);
  EXPECT_EQ(runTask(DepFiles::getBlendSceneFolderMatchCountByVersionUid(folders(), "cv-garden-2")), 1);
  EXPECT_EQ(runTask(DepFiles::getBlendSceneFolderMatchCountByVersionUid(folders(), "cv-big")), 0);
  EXPECT_EQ(runTask(DepFiles::getBlendSceneFolderMatchCountByVersionUid(folders(), "")), 0);

  EXPECT_TRUE(log.holdsAtStart("INFO userScenesFolder: " + root_.toStdString()));
  // Eleven manifests below the root, none through a link, the one in the root left out.
  EXPECT_TRUE(log.holdsAtStart("INFO found 11 scene.yaml files"));
  // Matches come first and files searched second, so this line belongs to the "cv-studio" call,
  // the only one with two matches.
  EXPECT_TRUE(log.holdsAtStart("FINER found 2 scene.yaml files in 11 files in "));
  EXPECT_TRUE(
      log.holdsAtStart("WARNING error parsing " + root_.toStdString() + "/Big/scene.yaml \nmanifest larger than"));
  EXPECT_TRUE(log.holdsAtStart("WARNING error parsing " + root_.toStdString() + "/a nested list/scene.yaml \n"));
}

// Each step removes or changes one condition and keeps the earlier damage, so the order matters.
// The Studio files are the ones to remove because the lookup prefers that folder over the other
// one naming "cv-studio".
TEST_F(DepFilesScenes, ExtractedNeedsTheSceneFilesAndTheCaptures) {
  const ComposableVersion studio = studioVersion();
  EXPECT_TRUE(runTask(DepFiles::composableVersionIsExtracted(studio, folders())));

  const test::LogCapture log(kDepLog);
  const QString hdri = root_ + "/Studio/light_captures/" + QString::fromStdString(kEmptyMd5Hex) + "[Vorlane].hdr";
  ASSERT_TRUE(QFile::remove(hdri));
  EXPECT_FALSE(runTask(DepFiles::composableVersionIsExtracted(studio, folders())));
  EXPECT_TRUE(log.holdsAtStart("FINEST hdri not found @ " + hdri.toStdString()));

  // Without an HDR artifact the light capture is no condition.
  Json noHdr = studio.toJson();
  // Replaces the sky with one that has only a mask, so the HDR file deleted above no longer
  // counts. The version stays usable for testing the mesh on its own.
  noHdr["ar_sky"] = fakes::versionSkyJson(Json::array({Json::array({"mask_asset", fakes::kChecksumZero})}));
  EXPECT_TRUE(runTask(DepFiles::composableVersionIsExtracted(ComposableVersion::fromJson(noHdr), folders())));

  const QString mesh = root_ + "/Studio/environment_captures/" + QString::fromStdString(kCountingHex) + "[Vorlane].glb";
  ASSERT_TRUE(QFile::remove(mesh));
  EXPECT_FALSE(runTask(DepFiles::composableVersionIsExtracted(ComposableVersion::fromJson(noHdr), folders())));
  EXPECT_TRUE(log.holdsAtStart("FINEST environment scan not found @ " + mesh.toStdString()));

  // Only the uid changes, which sends the lookup to another folder while the required captures
  // stay the same.
  Json garden = noHdr;
  garden["uid"] = "cv-garden-2";  // its folder has a manifest but no scene.blend
  EXPECT_FALSE(runTask(DepFiles::composableVersionIsExtracted(ComposableVersion::fromJson(garden), folders())));
  garden["uid"] = "cv-nowhere";
  EXPECT_FALSE(runTask(DepFiles::composableVersionIsExtracted(ComposableVersion::fromJson(garden), folders())));
  EXPECT_TRUE(log.holdsAtStart("FINEST no scene.yaml file found for cv-nowhere in 11 files in "));
}

TEST(DepFilesScenesRoot, UninitializedLocationFailsEveryFolderOperation) {
  const DepFiles::Folders none{"/deps/", std::nullopt};
  const char* const message = "Scene location not initialized";
  // The inner handler checks the message and rethrows, because EXPECT_THROW has to see the
  // exception itself to check its type. It also relies on runTask passing a task's exception on to
  // the caller.
  EXPECT_THROW(
      {
        try {
          runTask(DepFiles::getBlendSceneFolderByVersionUid(none, "cv-1"));
        } catch (const SceneLocationNotInitialized& e) {
          EXPECT_STREQ(e.what(), message);
          throw;
        }
      },
      SceneLocationNotInitialized);
  EXPECT_THROW(runTask(DepFiles::getBlendSceneFolderByComposableUid("c-1", none)), SceneLocationNotInitialized);
  EXPECT_THROW(runTask(DepFiles::getBlendSceneFolderMatchCountByVersionUid(none, "cv-1")), SceneLocationNotInitialized);
  // The presence flag is an answer: no scenes root holds no scene folder.
  EXPECT_FALSE(runTask(DepFiles::composableVersionIsExtracted(studioVersion(), none)));
  Composable c;
  c.name = "Kitchen";
  // Called without runTask, since this method returns its path directly and not as a task.
  EXPECT_THROW(DepFiles::newBlenderSceneFolder(c, none), SceneLocationNotInitialized);
}

TEST(DepFilesScenesRoot, NewSceneFolderNamesAreSafe) {
  const DepFiles::Folders folders{"/deps/", QString("/Users/ada/Scenes")};
  struct Case {
    std::string name, uid, expected;
  };
  // An ordinary name is kept. "CON" is a reserved device name on Windows and gets an underscore in
  // front, a slash becomes an underscore so that it cannot create a nested folder, and "..."
  // leaves nothing usable, so the name falls back to "c-" and the uid.
  for (const Case& c : std::vector<Case>{{"Kitchen", "u1", "/Users/ada/Scenes/Kitchen"},
                                         {"CON", "u2", "/Users/ada/Scenes/_CON"},
                                         {"...", "u3", "/Users/ada/Scenes/c-u3"},
                                         {"a/b", "u4", "/Users/ada/Scenes/a_b"}}) {
    Composable composable;
    composable.name = c.name;
    composable.uid = c.uid;
    EXPECT_EQ(DepFiles::newBlenderSceneFolder(composable, folders).toStdString(), c.expected) << c.name;
  }
}

}  // namespace dep_files_test
