// The version download holder against the fake cloud over real HTTP: its Blender versions with real
// files at signed addresses, and its download faults (flipped bytes, cut bodies, slow bodies,
// error statuses, dropped connections, full disks).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/data_models/composables/dep_helpers.h"
#include "app/platform/file_downloader.h"
#include "app/state/composables/composable_version_download_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/file_downloader_provider.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"
#include "app/utils/path_helpers.h"
#include "tests/support/account_fixture.h"
#include "tests/support/composable_seed.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/full_disk.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/test_files.h"

namespace vorlane::test::version_download_test {
namespace {

// Both ids must be in the answer of the blender-versions/seed control. The lists beside them are
// in the order getComposableDeps returns the files, and the tests index needed() and
// downloadingFiles by it: 0 is the HDR, 1 the mesh, 2 the source.
constexpr std::int64_t kOneDeltaFree = 3901;  // HDR, mesh, source
constexpr std::int64_t kWithDeltas = 3902;    // HDR, mesh, source, two deltas
constexpr char kFilesPrefix[] = "/_storage/files/";

// Hidden and system files count too, so a leftover temporary file shows up. The names come sorted,
// which is why callers sort the lists they compare with. A folder that does not exist gives an
// empty list, so an isEmpty check also passes when nothing ever created the folder.
QStringList folderFiles(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A signed-in account on the fake cloud, with the dependency and download folders placed in a
// temporary folder. A test sets its faults, calls download() with the condition to wait for, then
// looks at the state, the folders, the log and the request counts. Use one version id per fixture,
// since the subscription that fills seen is made once, for the first id asked for.
struct DownloadFixture {
  fakes::AccountFixture f;
  QTemporaryDir files;
  // This path ends in a slash and the download path does not, so a test that looks for the
  // folder's name in a message has to clean it first.
  QString deps = files.filePath("deps") + "/";
  QString downloads = files.filePath("downloads");
  std::unique_ptr<state::Container> c;
  std::vector<ComposableVersionDownloadState> seen;
  std::optional<state::Subscription> sub;
  // Tests assert on the controller's log lines, and download() prints the last of them when a run
  // gets stuck.
  test::LogCapture logs{{.levels = {{"composable_version_download_controller", LogLevel::Finest}}}};
  std::map<std::int64_t, Json> versions;

  // Sign-in and seeding come before the container is made. Through extra a test can replace a
  // provider, such as the downloader with one that gives up sooner.
  explicit DownloadFixture(std::vector<state::Override> extra = {}) {
    f.signIn(f.cloud->accountFirebaseUid());
    const fake_cloud::Json seeded = f.cloud->control("blender-versions/seed");
    // The cloud's control answers use another JSON type than the app, so the versions cross over
    // as text.
    for (const auto& v : seeded.at("composable_versions"))
      versions[v.at("id").get<std::int64_t>()] = Json::parse(v.dump());
    extra.push_back(fakes::folderAt(depsPathProvider, deps));
    extra.push_back(fakes::folderAt(tmpDownloadDirectoryProvider, downloads));
    c = f.makeContainer(std::move(extra));
    // The settings load on the loop at start, as in the application.
    EXPECT_TRUE(f.pumpUntil([&] { return c->read(localSettingsStateProvider).loaded() != nullptr; }));
  }
  // The subscription goes first because its callback writes into seen. The container follows while
  // the cloud, the folders and the log capture still exist; member order alone would destroy the
  // log capture before it.
  ~DownloadFixture() {
    sub.reset();
    c.reset();
  }

  // The Blender versions come from the seed answer and other ids from the shared composable seed.
  // An id has to be in one of the two, since the second lookup is dereferenced without a check.
  ComposableVersion version(std::int64_t id) {
    if (versions.count(id)) return ComposableVersion::fromJson(versions.at(id));
    return ComposableVersion::fromJson(*fakes::composableSeed().version(id));
  }
  // The subscription is made before the caller can start anything, so seen holds the states of a
  // run from its beginning.
  ComposableVersionDownloadController& holder(std::int64_t id) {
    if (!sub) {
      sub = c->listen(composableVersionDownloadStateControllerProvider(id),
                      [this](const auto&, const ComposableVersionDownloadState& s) { seen.push_back(s); });
    }
    return c->notifier(composableVersionDownloadStateControllerProvider(id));
  }
  const ComposableVersionDownloadState& state(std::int64_t id) {
    return c->read(composableVersionDownloadStateControllerProvider(id));
  }
  // Starts a download and lets it run until `done` holds.
  bool download(std::int64_t id, const std::function<bool()>& done, int rounds = 2000) {
    // launch does not wait for the task; pumpUntil drives the loop until the condition holds or
    // the rounds run out. A run that gets stuck records a failure here and also returns false, so
    // the caller's ASSERT_TRUE ends the test.
    launch(holder(id).downloadComposable(version(id)), "test download");
    const bool reached = f.pumpUntil(done, rounds);
    if (!reached) {
      std::string trail;
      // The last 12 lines: with 30 captured the loop starts at 18. The comparison keeps the
      // unsigned subtraction from wrapping when there are fewer than 12.
      for (std::size_t i = logs.size() > 12 ? logs.size() - 12 : 0; i < logs.size(); ++i) trail += logs[i] + "\n";
      ADD_FAILURE() << "stuck in " << state(id).logText() << "\n" << trail;
    }
    return reached;
  }
  bool failed(std::int64_t id) {
    // A failed transfer stays in the downloading state and carries its failure there. A run that
    // fails before any transfer ends in notDownloaded with an error instead, which this does not
    // match.
    const auto* d = state(id).downloadingOrNull();
    return d && d->downloadFailure.has_value();
  }
  bool handedOver(std::int64_t id) {
    // notDownloaded is also the state before a start, so a downloading state must have been seen
    // in between. Clear seen before a second run, or the first run's states satisfy this at once.
    // A cancel leaves the same trace, so tests check the files as well.
    return !seen.empty() && seen.back() == ComposableVersionDownloadState::notDownloaded() &&
           std::any_of(seen.begin(), seen.end(), [](const auto& s) { return s.downloadingOrNull() != nullptr; }) &&
           state(id) == ComposableVersionDownloadState::notDownloaded();
  }
  // The dependency file names the version needs, each with the checksum it must have.
  std::vector<std::pair<QString, std::string>> needed(std::int64_t id) {
    std::vector<std::pair<QString, std::string>> out;
    for (const FileDownloadRequest& r : DepHelpers::getComposableDeps(version(id))) {
      out.push_back({DepHelpers::depPath(r, deps), r.checksum});
    }
    return out;
  }
  bool logged(const std::string& part) const {
    // Searches everything captured since the fixture was made. A second run is told apart by its
    // own text, such as "(0 files)" after "(5 files)".
    return std::any_of(logs.begin(), logs.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  fake_cloud::Json control(const std::string& action, const fake_cloud::Json& body) {
    return f.cloud->control(QString::fromStdString(action), body);
  }
};

// The folder must hold exactly the needed files and the rebuilt archive, so one extra file fails
// as well as a missing one. For 3902 that is five files plus the archive, six names. The id must
// be a seeded one, because the final checksum is read from versions.
void expectAllInDeps(DownloadFixture& d, std::int64_t id) {
  for (const auto& [path, checksum] : d.needed(id))
    EXPECT_EQ(fakes::fileMd5Base64(path), checksum) << path.toStdString();
  QStringList expected;
  for (const auto& [path, checksum] : d.needed(id)) expected << QFileInfo(path).fileName();
  // The hand-over unpacked the scene, from the archive it rebuilt beside the files.
  const std::string finalChecksum =
      d.versions.at(id)["composable_type"]["scene_type"]["blend_scene_status"]["blend_final_checksum"]
          .get<std::string>();
  // The rebuilt archive is not among the files getComposableDeps lists; its path is derived from
  // its checksum, so it is added to the expected names by hand.
  const QString finalArchive = ComposableVersionStateController::getBlendFinalDepPath(finalChecksum, d.deps);
  EXPECT_EQ(fakes::fileMd5Base64(finalArchive), finalChecksum);
  expected << QFileInfo(finalArchive).fileName();
  expected.sort();
  EXPECT_EQ(folderFiles(d.deps), expected);
  EXPECT_TRUE(folderFiles(d.downloads).isEmpty());
}

// Two runs in one fixture: the first starts with empty folders, the second finds everything in
// place.
TEST(VersionDownload, FetchesEveryFileVerifiesItAndHandsOver) {
  DownloadFixture d;
  ASSERT_TRUE(d.download(kWithDeltas, [&] { return d.handedOver(kWithDeltas); }));
  expectAllInDeps(d, kWithDeltas);

  // Progress only rises, in whole files from the checks, and never claims the end early.
  double last = -1;
  for (const auto& s : d.seen) {
    if (const auto* dl = s.downloadingOrNull()) {
      // last starts at -1, so a first progress of 0 passes, while the -2 that marks a checksum
      // mismatch would fail.
      EXPECT_GE(dl->progress, last);
      EXPECT_LT(dl->progress, 1.0);
      last = dl->progress;
    }
  }
  const auto* loaded = d.c->read(localSettingsStateProvider).loaded();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(std::count(loaded->userDownloadedComposables.begin(), loaded->userDownloadedComposables.end(), "cv_3902"),
            1);
  // The starting line puts "cv-" before the uid cv_3902, the completing line before the bare id
  // 3902, hence the two spellings.
  EXPECT_TRUE(d.logged("downloading cv-cv_3902 (5 files)"));
  EXPECT_TRUE(d.logged("download cv-3902 complete"));
  // The files are fetched from signed addresses, and the signature is what grants access to them,
  // so it must stay out of the log.
  for (const std::string& l : d.logs) EXPECT_EQ(l.find("Signature="), std::string::npos) << l;

  // Again: everything is present, so nothing is fetched and it hands over at once; the uid stays
  // listed once.
  const int fetched = d.f.requests(kFilesPrefix);
  // Without this the states of the first run would make handedOver true before the second run has
  // done anything.
  d.seen.clear();
  ASSERT_TRUE(d.download(kWithDeltas, [&] { return d.handedOver(kWithDeltas); }));
  EXPECT_EQ(d.f.requests(kFilesPrefix), fetched);
  EXPECT_TRUE(d.logged("downloading cv-cv_3902 (0 files)"));
  const auto* again = d.c->read(localSettingsStateProvider).loaded();
  EXPECT_EQ(std::count(again->userDownloadedComposables.begin(), again->userDownloadedComposables.end(), "cv_3902"), 1);
}

TEST(VersionDownload, APresentFileWithAnotherChecksumIsReplacedAndAGoodOneKept) {
  DownloadFixture d;
  const auto needed = d.needed(kOneDeltaFree);
  // The fixture names the folder without creating it, and QFile::open does not create missing
  // folders.
  QDir().mkpath(d.deps);
  // The HDR is already there and right; the mesh is there with the wrong bytes.
  QFile good(needed[0].first);
  ASSERT_TRUE(good.open(QIODevice::WriteOnly));
  const QString hdrKey = QStringLiteral("blender/workshop-sky.hdr");
  // These are the bytes the cloud itself would serve, so the checksum matches the one the version
  // asks for.
  good.write(*d.f.cloud->storedFile(hdrKey));
  good.close();
  QFile bad(needed[1].first);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not the mesh");
  bad.close();

  ASSERT_TRUE(d.download(kOneDeltaFree, [&] { return d.handedOver(kOneDeltaFree); }));
  expectAllInDeps(d, kOneDeltaFree);
  EXPECT_TRUE(d.logged("deleting bad file " + needed[1].first.toStdString()));
  // Of three files the HDR is kept, so the mesh to be replaced and the missing source make two.
  EXPECT_TRUE(d.logged("downloading cv-cv_3901 (2 files)"));
  EXPECT_EQ(d.f.requests(QStringLiteral("/_storage/files/blender/workshop-sky.hdr")), 0);
}

// Each fault ends in `downloading` with a failure the screens offer a retry for, no temporary
// file left and nothing unverified in the dependencies folder; the retry then completes.
TEST(VersionDownload, FaultsEndInARetryableFailureAndTheRetryCompletes) {
  // One fault on the source archive and the failure it must lead to.
  struct Case {
    const char* name;
    std::function<void(DownloadFixture&)> inject;
    FileDownloadFailure::Kind kind;
    // Compared with the start of the message; the checksum text, for one, goes on with both
    // checksums and the address.
    std::string textPart;
    double progress;  // -1: whatever the files had reached
  };
  // The faults control takes this storage key as it is, while failNext and dropNext match the
  // request path, which needs kFilesPrefix in front.
  const std::string src = "blender/3902/src.tar_zst";
  const std::vector<Case> cases = {
      {"corrupted bytes",
       [&](DownloadFixture& d) {
         d.control("downloads/faults", {{"key", src}, {"corrupt", true}});
       },
       FileDownloadFailure::Kind::checksumMismatch, "Checksum mismatch for ", -2},
      {"body cut after 100 bytes",
       [&](DownloadFixture& d) {
         d.control("downloads/faults", {{"key", src}, {"cut_after", 100}});
       },
       FileDownloadFailure::Kind::downloadFailure, "Download cut after ", -1},
      {"error status",
       [&](DownloadFixture& d) { d.f.cloud->failNext(QString::fromStdString(kFilesPrefix + src), 1, 500); },
       FileDownloadFailure::Kind::downloadFailure, "Download failed with status code: 500", -1},
      {"dropped connection",
       // The network stack sends a dropped request again by itself: drop every attempt.
       [&](DownloadFixture& d) { d.f.cloud->dropNext(QString::fromStdString(kFilesPrefix + src), 20); },
       FileDownloadFailure::Kind::downloadFailure, "No internet connection. Please check your network.", -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new fixture for each case keeps files and faults of one case out of the next, and the
    // fault is in place before the first request.
    DownloadFixture d;
    k.inject(d);
    ASSERT_TRUE(d.download(kWithDeltas, [&] { return d.failed(kWithDeltas); }));
    d.f.pump(40);  // late reports of the other transfers change nothing
    const auto* dl = d.state(kWithDeltas).downloadingOrNull();
    ASSERT_TRUE(dl);
    ASSERT_TRUE(dl->downloadFailure);
    EXPECT_EQ(dl->downloadFailure->kind(), k.kind);
    // rfind with position 0 can match at the start alone, so this is a starts-with test.
    EXPECT_EQ(dl->downloadFailure->message().rfind(k.textPart, 0), 0u) << dl->downloadFailure->message();
    // Only the checksum text names the file's address; the transfer's own failures say what
    // happened in words, the address left to the log.
    const bool named = dl->downloadFailure->message().find("/_storage/files/" + src) != std::string::npos;
    EXPECT_EQ(named, k.kind == FileDownloadFailure::Kind::checksumMismatch) << dl->downloadFailure->message();
    EXPECT_EQ(dl->downloadFailure->message().find("Signature"), std::string::npos);
    // The other files finish in no fixed order, so how far the run got before a plain transfer
    // failure is not asserted. A mismatch does set a fixed value, -2.
    if (k.progress != -1) {
      EXPECT_EQ(dl->progress, k.progress);
    }
    // Only the files the run verified wait in the download folder, for the retry.
    QStringList kept;
    for (const DownloadingFile& file : dl->downloadingFiles) {
      // A file's progress reaches 1.0 when its checksum has been verified, not when its last byte
      // arrives.
      if (file.progress == 1.0) kept << QFileInfo(QString::fromStdString(file.downloadFilePath)).fileName();
    }
    kept.sort();
    EXPECT_EQ(folderFiles(d.downloads), kept);
    const QString srcDep = d.needed(kWithDeltas)[2].first;
    EXPECT_FALSE(QFile::exists(srcDep));
    for (const QString& name : folderFiles(d.deps)) {
      // Hidden files are listed too, so a dot-file left behind in the dependencies folder is
      // caught here.
      EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
    }

    // Some faults outlast the failed run, such as the unused part of the 20 drops, and would hit
    // the retry.
    d.f.cloud->clearFaults();
    d.seen.clear();
    ASSERT_TRUE(d.download(kWithDeltas, [&] { return d.handedOver(kWithDeltas); }));
    expectAllInDeps(d, kWithDeltas);
  }
}

// A full disk and a body that stops coming say what happened, and what the download already
// had stays as a retry needs it.
TEST(VersionDownload, AFullDiskOrAStalledBodySaysWhatHappened) {
  {
    SCOPED_TRACE("a body that stops");
    // The downloader gives up after 2000 ms without data, which the message reports as 2 s. The
    // fault sends 16 bytes and then pauses for 600000 ms, so the limit is reached long before the
    // next chunk.
    DownloadFixture d({state::overrideWithValue(
        fileDownloaderProvider, std::shared_ptr<FileDownloader>(std::make_shared<QtFileDownloader>(2000)))});
    d.control("downloads/faults", {{"key", "3902/src"}, {"slow", {{"chunk_bytes", 16}, {"interval_ms", 600000}}}});
    ASSERT_TRUE(d.download(kWithDeltas, [&] { return d.failed(kWithDeltas); }));
    const std::string text = d.state(kWithDeltas).downloadingOrNull()->downloadFailure->message();
    EXPECT_EQ(text, "The download timed out: nothing arrived for 2 s");
  }
  struct Case {
    const char* name;
    // A pointer to member, because each case builds its own fixture and the path is known only
    // then.
    QString DownloadFixture::*folder;
  };
  for (const Case& k : {Case{"the download folder full", &DownloadFixture::downloads},
                        Case{"the dependency folder full", &DownloadFixture::deps}}) {
    SCOPED_TRACE(k.name);
    DownloadFixture d;
    // The message names the folder without a trailing slash, and deps ends in one.
    const QString folder = QDir::cleanPath(d.*k.folder);
    // Declared after the fixture, so it is destroyed before the temporary folder it lies in.
    fakes::FullDisk disk(folder);
    if (!disk.mounted) GTEST_SKIP() << "mounting a small disk is not allowed here";
    // On another disk than the downloads, the move into the dependency folder is a copy.
    ASSERT_TRUE(d.download(kOneDeltaFree, [&] { return d.failed(kOneDeltaFree); }));
    const std::string text = d.state(kOneDeltaFree).downloadingOrNull()->downloadFailure->message();
    EXPECT_EQ(text.rfind("No space left on the disk of " + folder.toStdString(), 0), 0u) << text;
    // Nothing half-written stays on the full disk.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"filler"});
  }
}

// A disk with some room, but less than the file: the write falls short without an error of its
// own, and the failure still names the full disk.
TEST(VersionDownload, AFileLargerThanTheRoomLeftNamesTheFullDisk) {
  // Uses the downloader directly, without the version holder: a file of 262144 bytes goes to a
  // disk with 8192 to spare, so the write begins and then runs out of room.
  fakes::AccountFixture f;
  f.cloud->storeFile(QStringLiteral("blender/large.bin"), QByteArray(256 * 1024, 'x'));
  QTemporaryDir dir;
  const QString folder = dir.filePath("downloads");
  fakes::FullDisk disk(folder, 8192);
  if (!disk.mounted) GTEST_SKIP() << "mounting a small disk is not allowed here";
  QtFileDownloader downloader;
  std::optional<FileDownloadFailure> failure;
  FileDownloadTask task;
  task.url = QUrl(f.cloud->signedDownloadUrl(QStringLiteral("blender/large.bin")));
  task.destination = folder + "/large.bin";
  task.onFailed = [&](FileDownloadFailure e) { failure = std::move(e); };
  const auto handle = downloader.start(std::move(task));
  ASSERT_TRUE(f.pumpUntil([&] { return failure.has_value(); }));
  EXPECT_EQ(failure->message().rfind("No space left on the disk of " + folder.toStdString(), 0), 0u)
      << failure->message();
  // The part that did fit must be deleted again, or it would go on taking up the little room there
  // is.
  EXPECT_FALSE(QFile::exists(folder + "/large.bin"));
}

// The HDR arrives at full speed with wrong bytes while the other four trickle, so the mismatch
// normally comes while they are still under way.
TEST(VersionDownload, AChecksumMismatchStopsTheOtherTransfersAndDeletesTheirFiles) {
  DownloadFixture d;
  d.control("downloads/faults", {{"key", "workshop-sky.hdr"}, {"corrupt", true}});
  for (const char* key : {"workshop-mesh", "3902/src", "3902/delta-1", "3902/delta-2"}) {
    // 64 bytes every 200 ms is 320 bytes a second.
    d.control("downloads/faults", {{"key", key}, {"slow", {{"chunk_bytes", 64}, {"interval_ms", 200}}}});
  }
  ASSERT_TRUE(d.download(kWithDeltas, [&] { return d.failed(kWithDeltas); }));
  const auto* dl = d.state(kWithDeltas).downloadingOrNull();
  ASSERT_TRUE(dl);
  EXPECT_EQ(dl->progress, -2);
  const FileDownloadRequest hdr = DepHelpers::getComposableDeps(d.version(kWithDeltas)).front();
  const QByteArray served = *d.f.cloud->storedFile(QStringLiteral("blender/workshop-sky.hdr"));
  QByteArray flipped = served;
  // Repeats what the cloud's corrupt fault does to the body, so that the checksum in the message
  // can be computed: every 97th byte from the first is changed, in a 200-byte body bytes 0, 97 and
  // 194. If the fault changes, this line must follow.
  for (qsizetype i = 0; i < flipped.size(); i += 97) flipped[i] = char(flipped[i] ^ 0x5a);
  const std::string got = fakes::md5Base64(flipped);
  // The expected checksum stands before the received one, and the address ends at the question
  // mark, so its signature is cut off.
  EXPECT_EQ(dl->downloadFailure->message(), "Checksum mismatch for " + hdr.checksum + "!=" + got + " at " +
                                                d.f.cloud->baseUrl().toString().toStdString() +
                                                "/_storage/files/blender/workshop-sky.hdr?…");
  EXPECT_TRUE(std::any_of(d.seen.begin(), d.seen.end(),
                          [](const auto& s) { return s == ComposableVersionDownloadState::notDownloaded(); }));
  // The slow transfers are stopped, not left to finish: what stays is only what was verified
  // before the mismatch (a small file may finish first on a busy machine), kept for a retry.
  QStringList verified;
  for (const DownloadingFile& f : dl->downloadingFiles) {
    if (f.progress == 1.0) verified << QFileInfo(QString::fromStdString(f.downloadFilePath)).fileName();
  }
  verified.sort();
  // Gives a transfer that was not stopped the time to add a file or to overwrite the -2.
  d.f.pump(100);
  EXPECT_EQ(folderFiles(d.downloads), verified);
  EXPECT_TRUE(folderFiles(d.deps).isEmpty());
  EXPECT_EQ(d.state(kWithDeltas).downloadingOrNull()->progress, -2);
}

// The source answers with other bytes once the four other files are verified.
void failWithFourVerified(DownloadFixture& d, const QString& sourcePath) {
  // Holds the source's answer back until the other four are verified, so the mismatch finds a
  // known set of files to keep. On return the run has failed, the cloud has the right bytes again
  // and seen is empty, so the caller can retry at once. An ASSERT in here ends this helper, not
  // the calling test.
  const QString key = QStringLiteral("blender/3902/src.tar_zst");
  const QByteArray served = *d.f.cloud->storedFile(key);
  // One byte more than the version's checksum covers is enough for a mismatch.
  d.f.cloud->storeFile(key, served + "x");
  d.f.cloud->holdNext(sourcePath, 1);
  const auto verified = [&] {
    const auto* dl = d.state(kWithDeltas).downloadingOrNull();
    return dl ? std::count_if(dl->downloadingFiles.begin(), dl->downloadingFiles.end(),
                              [](const DownloadingFile& f) { return f.progress == 1.0; })
              : 0;
  };
  // The source's request must have arrived as well, or there would be no held answer to release.
  ASSERT_TRUE(d.download(kWithDeltas, [&] { return verified() == 4 && d.f.requests(sourcePath) == 1; }));
  EXPECT_EQ(d.f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(d.f.pumpUntil([&] { return d.failed(kWithDeltas); }, 4000));
  EXPECT_EQ(d.state(kWithDeltas).downloadingOrNull()->downloadFailure->kind(),
            FileDownloadFailure::Kind::checksumMismatch);
  EXPECT_EQ(folderFiles(d.downloads).size(), 4);
  // Verified files wait in the download folder until the whole set is good; none moves over early.
  EXPECT_TRUE(folderFiles(d.deps).isEmpty());
  d.f.cloud->storeFile(key, served);
  d.seen.clear();
}

// For a scene of gigabytes one bad delta must not cost the whole download again.
TEST(VersionDownload, ARetryAfterAMismatchFetchesOnlyWhatWasNotVerified) {
  // Drops the query, which carries the signature, and leaves the path that the request counter and
  // holdNext work with.
  const auto pathOf = [](const FileDownloadRequest& r) { return QUrl(QString::fromStdString(r.url)).path(); };
  {
    DownloadFixture d;
    const std::vector<FileDownloadRequest> requests = DepHelpers::getComposableDeps(d.version(kWithDeltas));
    ASSERT_EQ(requests.size(), 5u);
    const QString bad = pathOf(requests[2]);
    failWithFourVerified(d, bad);
    ASSERT_TRUE(d.download(kWithDeltas, [&] { return d.handedOver(kWithDeltas); }));
    for (const FileDownloadRequest& r : requests) {
      // The source is fetched once with the wrong bytes and once in the retry, the other four in
      // the first run alone.
      EXPECT_EQ(d.f.requests(pathOf(r)), pathOf(r) == bad ? 2 : 1) << pathOf(r).toStdString();
    }
    expectAllInDeps(d, kWithDeltas);
  }
  {
    // A kept file changed on disk meanwhile is checked again and fetched again.
    DownloadFixture d;
    const std::vector<FileDownloadRequest> requests = DepHelpers::getComposableDeps(d.version(kWithDeltas));
    const QString bad = pathOf(requests[2]);
    failWithFourVerified(d, bad);
    // A copy, because the retry replaces the state this entry comes from.
    const DownloadingFile first = d.state(kWithDeltas).downloadingOrNull()->downloadingFiles[0];
    ASSERT_EQ(first.progress, 1.0);
    {
      // ReadWrite does not truncate, so one byte changes and the size stays the same: a check by
      // size would miss it. The block closes the file, and so writes the byte out, before the
      // retry reads it.
      QFile damaged(QString::fromStdString(first.downloadFilePath));
      ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
      damaged.write("x");
    }
    ASSERT_TRUE(d.download(kWithDeltas, [&] { return d.handedOver(kWithDeltas); }));
    EXPECT_EQ(d.f.requests(pathOf(first.request)), 2);
    EXPECT_EQ(d.f.requests(pathOf(requests[1])), 1);
    expectAllInDeps(d, kWithDeltas);
  }
  {
    // A cancel leaves nothing to retry.
    DownloadFixture d;
    failWithFourVerified(d, pathOf(DepHelpers::getComposableDeps(d.version(kWithDeltas))[2]));
    // The run has already failed here, yet cancelling is still allowed. The files are gone when
    // the call returns, with no pumping of the loop.
    d.holder(kWithDeltas).cancelDownload();
    EXPECT_TRUE(folderFiles(d.downloads).isEmpty());
  }
}

TEST(VersionDownload, OneVerifiedFileOfThreeIsAThird) {
  DownloadFixture d;
  // The mesh and the source answer once the HDR is verified, so only the HDR reports at first.
  const QString mesh = QStringLiteral("/_storage/files/blender/workshop-mesh");
  const QString source = QStringLiteral("/_storage/files/blender/3901/src");
  d.f.cloud->holdNext(mesh, 1);
  d.f.cloud->holdNext(source, 1);
  // Waits for both held requests to arrive as well, so that releaseHeld below finds exactly two.
  ASSERT_TRUE(d.download(kOneDeltaFree, [&] {
    const auto* dl = d.state(kOneDeltaFree).downloadingOrNull();
    return dl && dl->downloadingFiles.size() == 3 && dl->downloadingFiles[0].progress == 1.0 &&
           d.f.requests(mesh) == 1 && d.f.requests(source) == 1;
  }));
  const auto* dl = d.state(kOneDeltaFree).downloadingOrNull();
  ASSERT_TRUE(dl);
  // Progress is the mean over the files, (1 + 0 + 0) / 3. The comparison is exact, so the holder
  // must arrive at the same double.
  EXPECT_EQ(dl->progress, 1.0 / 3.0);
  ASSERT_EQ(dl->downloadingFiles.size(), 3u);
  EXPECT_EQ(dl->downloadingFiles[0].progress, 1.0);
  EXPECT_EQ(dl->downloadingFiles[1].progress, 0.0);
  EXPECT_EQ(dl->downloadingFiles[2].progress, 0.0);
  EXPECT_EQ(d.f.cloud->releaseHeld(), 2);
  ASSERT_TRUE(d.f.pumpUntil([&] { return d.handedOver(kOneDeltaFree); }, 4000));
  expectAllInDeps(d, kOneDeltaFree);
}

TEST(VersionDownload, CancelStopsEverythingAndASecondStartWhileRunningIsIgnored) {
  DownloadFixture d;
  // The first file's answer has not begun when the cancel comes; the others are under way.
  const QString sky = QStringLiteral("/_storage/files/blender/workshop-sky");
  d.f.cloud->holdNext(sky, 1);
  for (const char* key : {"workshop-mesh", "3901/src"}) {
    // The slow pace, 256 bytes every 100 ms, keeps the run going long enough to cancel it. It is
    // not reset before the last run, which gets 6000 rounds instead of 2000.
    d.control("downloads/faults", {{"key", key}, {"slow", {{"chunk_bytes", 256}, {"interval_ms", 100}}}});
  }
  ASSERT_TRUE(d.download(kOneDeltaFree, [&] {
    const auto* dl = d.state(kOneDeltaFree).downloadingOrNull();
    return dl && dl->progress > 0 && d.f.requests(sky) == 1 && !folderFiles(d.downloads).isEmpty();
  }));
  const int fetched = d.f.requests(kFilesPrefix);
  // Runs the second start to its end: it returns without a request and leaves the running download
  // as it was.
  fakes::runTask(d.holder(kOneDeltaFree).downloadComposable(d.version(kOneDeltaFree)));
  EXPECT_EQ(d.f.requests(kFilesPrefix), fetched);
  EXPECT_TRUE(d.state(kOneDeltaFree).downloadingOrNull());

  d.holder(kOneDeltaFree).cancelDownload();
  // Checked without pumping, so the cancel must have reset the state and deleted the files by the
  // time it returns.
  EXPECT_EQ(d.state(kOneDeltaFree), ComposableVersionDownloadState::notDownloaded());
  EXPECT_TRUE(folderFiles(d.downloads).isEmpty());
  // The held answer now arrives for a run that no longer exists; it must neither revive the state
  // nor write a file.
  d.f.cloud->releaseHeld();
  d.f.pump(60);
  EXPECT_EQ(d.state(kOneDeltaFree), ComposableVersionDownloadState::notDownloaded());
  EXPECT_TRUE(folderFiles(d.downloads).isEmpty());
  EXPECT_TRUE(folderFiles(d.deps).isEmpty());

  try {
    // Cancelling is valid in the downloading state only. ADD_FAILURE does not throw, so the catch
    // below cannot hide a missing exception.
    d.holder(kOneDeltaFree).cancelDownload();
    ADD_FAILURE() << "a cancel while not downloading must raise";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "unhandled ComposableVersionDownloadState.notDownloaded(error: null)");
  }

  // A new start after the cancel begins afresh and completes.
  ASSERT_TRUE(d.download(
      kOneDeltaFree, [&] { return d.handedOver(kOneDeltaFree); }, 6000));
  expectAllInDeps(d, kOneDeltaFree);
}

TEST(VersionDownload, VersionsWithoutBlenderFilesFailBeforeAnyTransfer) {
  const struct {
    std::int64_t id;
    const char* kind;
  } cases[] = {{3301, "an asset"}, {3101, "a standard scene"}, {3702, "a point-cloud scene"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.kind);
    DownloadFixture d;
    // These runs end in notDownloaded with an error, so the condition looks there and not at
    // failed().
    ASSERT_TRUE(d.download(k.id, [&] {
      const auto* n = d.state(k.id).as<cv_download_state::NotDownloaded>();
      return n && n->error.has_value();
    }));
    const auto* n = d.state(k.id).as<cv_download_state::NotDownloaded>();
    EXPECT_EQ(n->error->message, "An unknown error occured while downloading the composable.");
    // The error takes its time from the fixture's clock, which allows an exact comparison.
    EXPECT_EQ(n->error->time, d.f.time->now());
    EXPECT_TRUE(d.logged("downloadComposable error unhandled "));
    EXPECT_EQ(d.f.requests(kFilesPrefix), 0);
  }
}

// Killed in the middle of its transfers, a run leaves nothing in the dependencies folder.
TEST(VersionDownload, KilledMidDownloadLeavesNothingInDeps) {
  // The parent owns the folder, so what the child wrote can still be examined after its death.
  QTemporaryDir dir;
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VORLANE_DOWNLOAD_KILL_DIR"), dir.path());
  child.setProcessEnvironment(env);
  // Starts this same test program again, limited to the child test below; the environment variable
  // tells it where to work.
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=VersionDownloadKillChild.DownloadsUntilKilled")});
  ASSERT_TRUE(child.waitForStarted(10000));
  QByteArray out;
  ASSERT_TRUE(fakes::processEventsUntil(
      [&] {
        // Output is collected across reads because the word may arrive in pieces. A child that has
        // ended stops the wait at once instead of after 30 seconds.
        out += child.readAllStandardOutput();
        return out.contains("transferring") || child.state() == QProcess::NotRunning;
      },
      30000));
  ASSERT_TRUE(out.contains("transferring")) << out.toStdString() << child.readAllStandardError().toStdString();
  // kill ends the process without running its destructors, so nothing gets tidied up on the way
  // out.
  child.kill();
  ASSERT_TRUE(child.waitForFinished(10000));
  EXPECT_TRUE(folderFiles(dir.filePath("deps")).isEmpty()) << folderFiles(dir.filePath("deps")).join(' ').toStdString();
  // Shows that the kill did land among the transfers; otherwise an empty dependencies folder would
  // prove nothing.
  EXPECT_FALSE(folderFiles(dir.filePath("downloads")).isEmpty());
}

TEST(VersionDownloadKillChild, DownloadsUntilKilled) {
  // In an ordinary run of all tests the variable is unset and this test skips itself.
  const QString root = qEnvironmentVariable("VORLANE_DOWNLOAD_KILL_DIR");
  if (root.isEmpty()) GTEST_SKIP() << "run by KilledMidDownloadLeavesNothingInDeps";
  fakes::AccountFixture f;
  f.signIn(f.cloud->accountFirebaseUid());
  const fake_cloud::Json seeded = f.cloud->control("blender-versions/seed");
  // The HDR and the mesh complete; the source trickles until the kill.
  f.cloud->control("downloads/faults", {{"key", "3902/src"}, {"slow", {{"chunk_bytes", 16}, {"interval_ms", 100}}}});
  // The two folder names must match those the parent examines.
  auto c = f.makeContainer({fakes::folderAt(depsPathProvider, root + "/deps/"),
                            fakes::folderAt(tmpDownloadDirectoryProvider, root + "/downloads")});
  ASSERT_TRUE(f.pumpUntil([&] { return c->read(localSettingsStateProvider).loaded() != nullptr; }));
  ComposableVersion version;
  for (const auto& v : seeded.at("composable_versions")) {
    if (v.at("id") == kWithDeltas) version = ComposableVersion::fromJson(Json::parse(v.dump()));
  }
  launch(c->notifier(composableVersionDownloadStateControllerProvider(kWithDeltas)).downloadComposable(version));
  ASSERT_TRUE(f.pumpUntil(
      [&] {
        const auto* dl = c->read(composableVersionDownloadStateControllerProvider(kWithDeltas)).downloadingOrNull();
        // Two verified files of five give 2 / 5 = 0.4, and the trickling source keeps the run from
        // completing.
        return dl && dl->progress >= 0.4;
      },
      6000));
  std::fputs("transferring\n", stdout);
  // Output to a pipe is buffered, so without the flush the parent would not see the word in time.
  std::fflush(stdout);
  // Keeps the transfers going until the parent kills the process; returning early would end the
  // child in the normal way.
  f.pump(100000);
}

}  // namespace
}  // namespace vorlane::test::version_download_test
