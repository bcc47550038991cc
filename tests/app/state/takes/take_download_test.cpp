// The take download holder end to end: a still and a video take's files from the fake cloud into
// the dependency folder, files already present, each download fault, cancel and the clear of the
// dependency folder.

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QThreadPool>
#include <QUrl>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/storage/deps_folder_generation.h"
#include "app/state/takes/take_state_controller.h"
#include "app/storage/archive/archive_extractor.h"
#include "app/storage/dep_files.h"
#include "app/utils/async.h"
#include "tests/app/state/takes/take_download_fixture.h"
#include "tests/support/composable_seed.h"
#include "tests/support/full_disk.h"
#include "tests/support/run_task.h"

namespace vorlane::test {
namespace {

using fakes::ArchiveWriter;
using fakes::folderSnapshot;

constexpr char kTakeFiles[] = "/_storage/files/takes/";

// The files of a still take and its version's sky capture: matte, frame data, backplate, depth,
// human depth, HDR.
std::vector<FileDownloadRequest> stillTake(TakeDownloadFixture& d) {
  return {d.serve("takes/still/matte.png", takeBytes("\x89PNG", 40'000, 1), FileDownloadType::png()),
          d.serve("takes/still/frame.json", R"({"frames":[{"t":0}]})", FileDownloadType::json()),
          d.serve("takes/still/backplate.png", takeBytes("\x89PNG", 90'000, 2), FileDownloadType::png()),
          d.serve("takes/still/depth.exr", takeBytes("v/1\x01", 120'000, 3), FileDownloadType::exr()),
          d.serve("takes/still/human_depth.exr", takeBytes("v/1\x01", 60'000, 4), FileDownloadType::exr()),
          d.serve("takes/sky.hdr", takeBytes("#?RADIANCE\n", 70'000, 5), FileDownloadType::hdr())};
}

QByteArray depthZip(const QString& path, int seed) {
  {
    ArchiveWriter zip(path, ArchiveWriter::Format::zip);
    zip.folder("frames/");
    for (int i = 0; i < 4; ++i) {
      zip.file("frames/" + std::to_string(1000 + i) + ".exr", takeBytes("v/1\x01", 30'000, seed * 10 + i));
    }
    zip.folder("empty/");
  }
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

// The files of a video take: matte video, frame data, backplate video, audio, depth and human depth
// archives, then the sky capture.
std::vector<FileDownloadRequest> videoTake(TakeDownloadFixture& d) {
  return {d.serve("takes/video/matte.mp4",
                  takeBytes("\0\0\0\x18"
                            "ftyp",
                            150'000, 6),
                  FileDownloadType::mp4()),
          d.serve("takes/video/frame.json", R"({"frames":[{"t":0},{"t":1}]})", FileDownloadType::json()),
          d.serve("takes/video/backplate.mp4",
                  takeBytes("\0\0\0\x18"
                            "ftyp",
                            200'000, 7),
                  FileDownloadType::mp4()),
          d.serve("takes/video/audio.wav", takeBytes("RIFF", 50'000, 8), FileDownloadType::wav()),
          d.serve("takes/video/depth.zip", depthZip(d.files.filePath("depth.zip"), 1), FileDownloadType::zip()),
          d.serve("takes/video/human_depth.zip", depthZip(d.files.filePath("hd.zip"), 2), FileDownloadType::zip()),
          d.serve("takes/sky.hdr", takeBytes("#?RADIANCE\n", 70'000, 5), FileDownloadType::hdr())};
}

// Every request lies in the dependency folder with its checksum, each archive unpacked beside it,
// nothing else there and nothing left in the download folder.
void expectInDeps(TakeDownloadFixture& d, const std::vector<FileDownloadRequest>& requests) {
  QStringList expected;
  for (const FileDownloadRequest& r : requests) {
    EXPECT_EQ(fakes::fileMd5Base64(d.depOf(r)), r.checksum) << r.checksum;
    expected << QFileInfo(d.depOf(r)).fileName();
    if (!r.extractZipPath) continue;
    const QString folder = QString::fromStdString(*r.extractZipPath);
    expected << QFileInfo(folder).fileName();
    QTemporaryDir reference;
    ArchiveExtractor::extract(d.depOf(r), reference.path(), ArchiveLimits{.createFolders = true});
    EXPECT_EQ(folderSnapshot(folder), folderSnapshot(reference.path()));
  }
  expected.removeDuplicates();
  expected.sort();
  EXPECT_EQ(fakes::folderEntries(d.deps), expected);
  EXPECT_TRUE(fakes::folderEntries(d.downloads).isEmpty());
}

TEST(TakeDownload, StillAndVideoTakesArriveVerifiedAndTheHolderStartsAfresh) {
  for (const bool video : {false, true}) {
    SCOPED_TRACE(video ? "video take" : "still take");
    TakeDownloadFixture d;
    std::vector<FileDownloadRequest> requests = video ? videoTake(d) : stillTake(d);
    // The version's sky capture listed a second time (as a take and its version may share it).
    requests.push_back(requests.back());
    // A stale folder where an archive unpacks is replaced, not merged into.
    if (video) {
      const QString stale = QString::fromStdString(*requests[4].extractZipPath) + "/frames/stale.exr";
      QDir().mkpath(QFileInfo(stale).absolutePath());
      QFile f(stale);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("old");
    }
    ASSERT_TRUE(d.download(requests, [&] { return d.completed(); }));
    requests.pop_back();
    expectInDeps(d, requests);
    EXPECT_EQ(d.f.requests(QStringLiteral("/_storage/files/takes/sky.hdr")), 1);
    EXPECT_TRUE(d.logged("downloading t-take_7001 (" + std::to_string(requests.size()) + " files)"));
    if (video) {
      EXPECT_TRUE(d.logged("extracting " + d.depOf(requests[4]).toStdString() + " -> "));
      EXPECT_TRUE(QFileInfo(QString::fromStdString(*requests[4].extractZipPath) + "/empty").isDir());
    }

    // Progress rises, and only the checksum checks bring a file to 1, so no state claims the end.
    double last = -1;
    for (const TakeDownloadState& s : d.seen) {
      const auto* dl = s.downloadingOrNull();
      if (!dl) continue;
      EXPECT_GE(dl->progress, last);
      EXPECT_LT(dl->progress, 1.0);
      last = dl->progress;
    }
    for (const std::string& l : d.logs) EXPECT_EQ(l.find("Signature"), std::string::npos) << l;
  }
}

TEST(TakeDownload, FilesAlreadyPresentAreCheckedNotFetched) {
  TakeDownloadFixture d;
  const std::vector<FileDownloadRequest> requests = videoTake(d);
  QDir().mkpath(d.deps);
  const auto put = [&](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  // Right: the matte video, and the depth archive without its folder. Wrong: the backplate, and
  // the human depth archive with a folder that goes with it.
  put(d.depOf(requests[0]), *d.f.cloud->storedFile(QStringLiteral("takes/video/matte.mp4")));
  put(d.depOf(requests[4]), *d.f.cloud->storedFile(QStringLiteral("takes/video/depth.zip")));
  put(d.depOf(requests[2]), "not the backplate");
  put(d.depOf(requests[5]), "not the archive");
  const QString badFolder = QString::fromStdString(*requests[5].extractZipPath);
  QDir().mkpath(badFolder + "/frames");
  put(badFolder + "/frames/1000.exr", "old");

  ASSERT_TRUE(d.download(requests, [&] {
    const auto* dl = d.state().downloadingOrNull();
    return dl && !dl->downloadingFiles.empty();
  }));
  // The good archive was unpacked before any transfer; the two good files are not listed.
  EXPECT_TRUE(QFileInfo(QString::fromStdString(*requests[4].extractZipPath) + "/frames/1000.exr").isFile());
  EXPECT_EQ(d.state().downloadingOrNull()->downloadingFiles.size(), 5u);
  EXPECT_TRUE(d.logged("deleting bad file " + d.depOf(requests[2]).toStdString()));
  EXPECT_TRUE(d.logged("deleting bad file " + d.depOf(requests[5]).toStdString()));
  EXPECT_TRUE(d.logged("downloading t-take_7001 (5 files)"));

  ASSERT_TRUE(d.f.pumpUntil([&] { return d.completed(); }, 2000));
  expectInDeps(d, requests);
  EXPECT_EQ(d.f.requests(QStringLiteral("/_storage/files/takes/video/matte.mp4")), 0);
  EXPECT_EQ(d.f.requests(QStringLiteral("/_storage/files/takes/video/depth.zip")), 0);

  // Everything present: nothing is fetched and the holder starts afresh at once.
  const int fetched = d.f.requests(kTakeFiles);
  d.logs.clear();
  d.seen.clear();
  ASSERT_TRUE(d.download(requests, [&] { return d.completed(); }));
  EXPECT_EQ(d.f.requests(kTakeFiles), fetched);
  EXPECT_TRUE(d.logged("downloading t-take_7001 (0 files)"));
  expectInDeps(d, requests);
}

// Each fault ends the download as failed: the error and its time, every other transfer stopped,
// nothing of the download in the dependency folder or the download folder. A reset returns to
// idle, and the next download completes.
TEST(TakeDownload, FaultsEndTheDownloadAsFailedAndLeaveNothingBehind) {
  struct Case {
    const char* name;
    fake_cloud::Json fault;  // null: the connection is dropped
    std::string textStart;
  };
  const std::vector<Case> cases = {
      {"wrong bytes", {{"corrupt", true}}, "Checksum mismatch for "},
      {"cut body", {{"cut_after", 1000}}, "Download cut after "},
      {"error status", {{"status", 404}}, "Download failed with status code: 404"},
      {"dropped connection", nullptr, "No internet connection. Please check your network."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TakeDownloadFixture d;
    const std::vector<FileDownloadRequest> requests = videoTake(d);
    if (k.fault.is_null()) {
      // The network stack sends a dropped request again by itself: drop every attempt.
      d.f.cloud->dropNext(QStringLiteral("/_storage/files/takes/video/backplate.mp4"), 20);
    } else {
      fake_cloud::Json fault = k.fault;
      fault["key"] = "takes/video/backplate.mp4";
      d.control("downloads/faults", fault);
    }
    // The others trickle, so they are still running when the fault ends the download.
    for (const char* key : {"matte.mp4", "depth.zip", "human_depth.zip"}) {
      d.control("downloads/faults",
                {{"key", std::string("takes/video/") + key}, {"slow", {{"chunk_bytes", 4096}, {"interval_ms", 50}}}});
    }
    const Instant started = d.f.time->now();
    ASSERT_TRUE(d.download(requests, [&] { return d.error().has_value(); }));
    const DownloadError error = *d.error();
    EXPECT_EQ(error.message.rfind(k.textStart, 0), 0u) << error.message;
    EXPECT_GE(error.time, started);
    EXPECT_LE(error.time, d.f.time->now());
    EXPECT_EQ(error.message.find("Signature"), std::string::npos);
    // Words a screen can show: the address and the network's names of errors stay in the logs.
    EXPECT_EQ(error.message.find("127.0.0.1"), std::string::npos) << error.message;
    EXPECT_EQ(error.message.find("Error)"), std::string::npos) << error.message;
    EXPECT_TRUE(d.logged("downloadTake error " + error.message));
    if (k.textStart == "Checksum mismatch for ") {
      const QByteArray served = *d.f.cloud->storedFile(QStringLiteral("takes/video/backplate.mp4"));
      QByteArray flipped = served;
      for (qsizetype i = 0; i < flipped.size(); i += 97) flipped[i] = char(flipped[i] ^ 0x5a);
      const std::string mismatch = "Checksum mismatch for " + requests[2].checksum + "!=" + fakes::md5Base64(flipped);
      EXPECT_EQ(error.message, mismatch + " ");
      EXPECT_TRUE(std::any_of(d.f.crashes->captured.begin(), d.f.crashes->captured.end(),
                              [&](const auto& c) { return c.message == mismatch; }));
    }
    d.f.pump(60);  // late reports of the stopped transfers change nothing
    EXPECT_EQ(*d.error(), error);
    EXPECT_TRUE(fakes::folderEntries(d.downloads).isEmpty());
    EXPECT_TRUE(fakes::folderEntries(d.deps).isEmpty()) << fakes::folderEntries(d.deps).join(' ').toStdString();

    d.holder().resetIfErrors();
    EXPECT_EQ(d.state(), TakeDownloadState::notDownloading());
    d.f.cloud->control("downloads/faults/clear");
    d.f.cloud->clearFaults();
    d.logs.clear();
    ASSERT_TRUE(d.download(requests, [&] { return d.completed(); }));
    expectInDeps(d, requests);
  }
}

TEST(TakeDownload, ABodyWithoutLengthCompletesOnItsChecksum) {
  TakeDownloadFixture d;
  const std::vector<FileDownloadRequest> requests = stillTake(d);
  for (const FileDownloadRequest& r : requests) {
    (void)r;
    d.control("downloads/faults", {{"key", "takes/"}, {"no_length", true}});
  }
  ASSERT_TRUE(d.download(requests, [&] { return d.completed(); }));
  expectInDeps(d, requests);
  // Without a length there is no fraction: only whole verified files move the progress.
  for (const TakeDownloadState& s : d.seen) {
    if (const auto* dl = s.downloadingOrNull()) {
      const double sixths = dl->progress * 6;
      EXPECT_NEAR(sixths, std::round(sixths), 1e-9) << dl->progress;
    }
  }
}

TEST(TakeDownload, CancelAndTheClearOfTheDependencyFolderStopEveryTransfer) {
  for (const bool clear : {false, true}) {
    SCOPED_TRACE(clear ? "folder cleared" : "cancelled");
    TakeDownloadFixture d;
    d.holder().cancelDownload();  // idle: only logged
    EXPECT_EQ(d.state(), TakeDownloadState::notDownloading());
    EXPECT_TRUE(d.logged("cancelling download 7001"));

    const std::vector<FileDownloadRequest> requests = stillTake(d);
    d.control("downloads/faults",
              {{"key", "takes/"}, {"count", 6}, {"slow", {{"chunk_bytes", 2048}, {"interval_ms", 50}}}});
    ASSERT_TRUE(d.download(requests, [&] {
      const auto* dl = d.state().downloadingOrNull();
      return dl && dl->progress > 0 && fakes::folderEntries(d.downloads).size() == 6;
    }));
    // A second start while one runs is ignored: no new transfers, the same entries.
    const int fetched = d.f.requests(kTakeFiles);
    const TakeDownloadState running = d.state();
    d.holder().downloadFiles(TakeDownloadFixture::take(), ComposableVersion{}, requests);
    d.f.pump(2);
    EXPECT_EQ(d.f.requests(kTakeFiles), fetched);
    EXPECT_EQ(d.state().downloadingOrNull()->downloadingFiles.size(), 6u);

    if (clear) {
      d.c->notifier(depsFolderGenerationProvider).bump();
    } else {
      d.holder().cancelDownload();
    }
    EXPECT_EQ(d.state(), TakeDownloadState::notDownloading());
    EXPECT_TRUE(fakes::folderEntries(d.downloads).isEmpty());
    d.f.pump(100);
    EXPECT_EQ(d.state(), TakeDownloadState::notDownloading());
    EXPECT_TRUE(fakes::folderEntries(d.downloads).isEmpty());
    EXPECT_TRUE(fakes::folderEntries(d.deps).isEmpty());
    EXPECT_EQ(d.f.cloud->requestCount(kTakeFiles), fetched);
    (void)running;

    // Afresh, it completes.
    d.f.cloud->control("downloads/faults/clear");
    ASSERT_TRUE(d.download(requests, [&] { return d.completed(); }));
    expectInDeps(d, requests);
  }
}

// An archive with hostile entries unpacks only what lies inside its folder; one that cannot be
// read fails the download with the archive kept (it passed its checksum) and no folder.
TEST(TakeDownload, ArchivesUnpackOnlyInsideTheirFolder) {
  TakeDownloadFixture d;
  const QString hostilePath = d.files.filePath("hostile.zip");
  {
    ArchiveWriter zip(hostilePath, ArchiveWriter::Format::zip);
    zip.file("frames/1000.exr", "inside");
    zip.file("../escaped.exr", "outside");
    zip.file("/tmp/absolute-take.exr", "outside");
    zip.symlink("frames/link", "/etc");
  }
  QFile hostile(hostilePath);
  ASSERT_TRUE(hostile.open(QIODevice::ReadOnly));
  const FileDownloadRequest archive = d.serve("takes/video/depth.zip", hostile.readAll(), FileDownloadType::zip());
  const FileDownloadRequest broken =
      d.serve("takes/video/human_depth.zip", "PK\x03\x04 not really", FileDownloadType::zip());

  ASSERT_TRUE(d.download({archive}, [&] { return d.completed(); }));
  const QString folder = QString::fromStdString(*archive.extractZipPath);
  EXPECT_EQ(folderSnapshot(folder),
            (std::map<QString, QByteArray>{{"frames", "<dir>"}, {"frames/1000.exr", "inside"}}));
  QStringList expected{QFileInfo(d.depOf(archive)).fileName(), QFileInfo(folder).fileName()};
  expected.sort();
  EXPECT_EQ(fakes::folderEntries(d.deps), expected);
  EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/absolute-take.exr")));

  // An archive that passes its checksum but does not unpack never enters the dependency folder: the
  // next download fetches it again instead of failing on it until the storage is cleared.
  const QString brokenPath = QStringLiteral("/_storage/files/takes/video/human_depth.zip");
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    d.logs.clear();
    ASSERT_TRUE(d.download({broken}, [&] { return d.error().has_value(); }));
    EXPECT_EQ(d.error()->message.rfind("cannot read ", 0), 0u) << d.error()->message;
    EXPECT_EQ(d.f.requests(brokenPath), attempt);
    EXPECT_FALSE(QFile::exists(d.depOf(broken)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(*broken.extractZipPath)));
    for (const QString& name : fakes::folderEntries(d.deps)) EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
    EXPECT_TRUE(fakes::folderEntries(d.downloads).isEmpty());
  }
  // One already in the dependency folder (an older run's) goes when it fails to unpack.
  {
    QFile older(d.depOf(broken));
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("PK\x03\x04 not really");
  }
  ASSERT_TRUE(d.download({broken}, [&] { return d.error().has_value(); }));
  EXPECT_EQ(d.f.requests(brokenPath), 2);
  EXPECT_FALSE(QFile::exists(d.depOf(broken)));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(*broken.extractZipPath)));
}

// The seeded still and video takes, started as the take holder starts them: the check finds them
// missing, the download brings them (the version's sky capture too), and the next check finds
// them present and fetches nothing.
TEST(TakeDownload, SeededTakesAreFetchedWhenTheCheckFindsThemMissing) {
  for (const std::int64_t id : {std::int64_t{7001}, std::int64_t{7002}}) {
    SCOPED_TRACE(id);
    TakeDownloadFixture d;
    d.takeId = id;
    const Take take = Take::fromJson(Json::parse(d.f.cloud->seededTake(id).dump()));
    // The version's sky capture, put where the fake serves it.
    Json versionJson = *fakes::composableSeed().version(3101);
    const QByteArray sky = takeBytes("#?RADIANCE\n", 30'000, 9);
    d.f.cloud->storeFile(QStringLiteral("takes/courtyard-sky.hdr"), sky);
    for (Json& artifact : versionJson["ar_sky"]["artifacts"]) {
      if (artifact["artifact_type"] != "hdr_asset") continue;
      artifact["download_url"] = d.f.cloud->signedDownloadUrl(QStringLiteral("takes/courtyard-sky.hdr")).toStdString();
      artifact["checksum"] = fakes::md5Base64(sky);
    }
    const ComposableVersion version = ComposableVersion::fromJson(versionJson);
    std::vector<FileDownloadRequest> requests = DepHelpers::getTakeDeps(take, d.deps);
    for (const FileDownloadRequest& r : DepHelpers::getTakeCvDeps(version)) requests.push_back(r);
    ASSERT_EQ(requests.size(), id == 7001 ? 6u : 7u);
    EXPECT_FALSE(fakes::runTask(DepFiles::takeIsDownloaded(take, version, d.deps)));

    d.holder();
    // The take views reach it through the take's holder.
    launch(d.c->notifier(takeStateControllerProvider(id)).checkDownload(take, version), "test check");
    ASSERT_TRUE(d.f.pumpUntil([&] { return d.completed(); }, 2000)) << d.state().logText();
    expectInDeps(d, requests);
    EXPECT_TRUE(d.logged("checkDownload t-" + std::to_string(id)));
    EXPECT_TRUE(d.logged("downloading t-" + take.uid + " (" + std::to_string(requests.size()) + " files)"));
    EXPECT_TRUE(fakes::runTask(DepFiles::takeIsDownloaded(take, version, d.deps)));

    const int fetched = d.f.requests(kTakeFiles);
    d.seen.clear();
    fakes::runTask(d.c->notifier(takeStateControllerProvider(id)).checkDownload(take, version));
    d.f.pump(10);
    EXPECT_EQ(d.f.requests(kTakeFiles), fetched);
    EXPECT_TRUE(d.seen.empty());
  }
}

// Addresses signed before the service restarted (refused with 403) or past their expiry are
// fetched once more with the take, and its version for the sky capture, and the files come from
// the fresh ones, which the take's holder shows too. Fresh addresses refused again are the
// failure: one fetch, not a loop.
TEST(TakeDownload, RefusedOrExpiredAddressesAreFetchedAgainOnce) {
  struct Case {
    const char* name;
    bool restart;
    bool expired;
    int refusals;  // of the take's files at any address
  };
  for (const Case& k : {Case{"service restarted", true, false, 0}, Case{"expired", false, true, 0},
                        Case{"refused again", true, false, 20}}) {
    SCOPED_TRACE(k.name);
    TakeDownloadFixture d;
    d.f.signIn(fakes::kAdaFirebaseUid);
    d.takeId = 7010;
    Json takeJson = Json::parse(d.f.cloud->seededTake(7010).dump());
    if (k.expired) {
      Json flat = takeJson.flatten();
      for (auto& [path, value] : flat.items()) {
        if (path.ends_with("download_expire")) value = "2020-01-01T00:00:00.000Z";
      }
      takeJson = flat.unflatten();
    }
    const Take take = Take::fromJson(takeJson);
    const ComposableVersion version =
        ComposableVersion::fromJson(Json::parse(d.f.cloud->seededComposableVersion(3112).dump()));
    std::vector<FileDownloadRequest> requests = DepHelpers::getTakeDeps(take, d.deps);
    for (const FileDownloadRequest& r : DepHelpers::getTakeCvDeps(version)) requests.push_back(r);
    if (k.restart) {
      d.f.cloud->stop();
      ASSERT_TRUE(d.f.cloud->start());
    }
    if (k.refusals) d.control("downloads/faults", {{"key", "takes/"}, {"count", k.refusals}, {"status", 403}});
    std::optional<Take> shown;
    const state::Subscription takeHolder =
        d.c->listen(takeStateControllerProvider(7010), [&](const auto&, const TakeState& s) {
          if (s.dataOrNull()) shown = *s.dataOrNull();
        });

    d.holder().downloadTake(take, version);
    ASSERT_TRUE(d.f.pumpUntil([&] { return d.completed() || d.error(); }, 2000)) << d.state().logText();
    EXPECT_TRUE(d.logged("renewing the download addresses of t-" + take.uid));
    EXPECT_EQ(d.f.requests(QStringLiteral("/render-api/v2/takes/detail/7010")), 1);
    EXPECT_EQ(d.f.requests(QStringLiteral("/composable-api/v2/composable-versions/detail/3112")), k.expired ? 0 : 1)
        << "the sky's address is fetched again only when it may be stale";
    if (k.refusals) {
      ASSERT_TRUE(d.error());
      EXPECT_EQ(d.error()->message.rfind("Download failed with status code: 403", 0), 0u) << d.error()->message;
      EXPECT_TRUE(fakes::folderEntries(d.deps).isEmpty());
      continue;
    }
    ASSERT_TRUE(d.completed()) << d.state().logText();
    expectInDeps(d, requests);
    ASSERT_TRUE(d.f.pumpUntil([&] { return shown.has_value(); }));
    const std::vector<FileDownloadRequest> fresh = DepHelpers::getTakeDeps(*shown, d.deps);
    ASSERT_EQ(fresh.size(), DepHelpers::getTakeDeps(take, d.deps).size());
    if (k.restart) {
      EXPECT_NE(fresh.front().url, requests.front().url);
    }
    EXPECT_FALSE(fresh.front().addressExpiredAt(d.f.time->now()));
  }
}

// A dependency folder whose disk is full is named as the folder that is full, not the archive in
// the download folder, and keeps nothing of the download.
TEST(TakeDownload, AFullDependencyDiskIsNamed) {
  TakeDownloadFixture d;
  const QString folder = QDir::cleanPath(d.deps);
  fakes::FullDisk disk(folder);
  if (!disk.mounted) GTEST_SKIP() << "mounting a small disk is not allowed here";
  ASSERT_TRUE(d.download(videoTake(d), [&] { return d.error().has_value(); }));
  EXPECT_EQ(d.error()->message,
            "No space left on the disk of " + folder.toStdString() + ": cannot unpack a downloaded archive into it");
  EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"filler"});
  EXPECT_TRUE(fakes::folderEntries(d.downloads).isEmpty());
}

// The takes of the signed-in account's own scene, still and video, portrait and landscape: each
// comes whole from the fake's own address with the version's sky as the service serves it, and
// passes its checksums.
TEST(TakeDownload, TheAccountsOwnScenesTakesAndSkyDownloadAsServed) {
  for (const std::int64_t id : {std::int64_t{7010}, std::int64_t{7011}, std::int64_t{7012}, std::int64_t{7013}}) {
    SCOPED_TRACE(id);
    TakeDownloadFixture d;
    d.takeId = id;
    const Take take = Take::fromJson(Json::parse(d.f.cloud->seededTake(id).dump()));
    ASSERT_EQ(take.composableVersionId, 3112);
    const ComposableVersion version =
        ComposableVersion::fromJson(Json::parse(d.f.cloud->seededComposableVersion(3112).dump()));
    std::vector<FileDownloadRequest> requests = DepHelpers::getTakeDeps(take, d.deps);
    const std::vector<FileDownloadRequest> sky = DepHelpers::getTakeCvDeps(version);
    ASSERT_EQ(sky.size(), 1u);
    EXPECT_EQ(sky[0].url.rfind(d.f.cloud->baseUrl().toString().toStdString() + "/", 0), 0u) << sky[0].url;
    for (const FileDownloadRequest& r : sky) requests.push_back(r);

    d.holder();
    launch(d.c->notifier(takeStateControllerProvider(id)).checkDownload(take, version), "test check");
    ASSERT_TRUE(d.f.pumpUntil([&] { return d.completed(); }, 2000)) << d.state().logText();
    expectInDeps(d, requests);
    EXPECT_TRUE(fakes::runTask(DepFiles::takeIsDownloaded(take, version, d.deps)));
  }
}

// Two takes of one capture name the same files, archives included. Shown together, both fetch at
// once and their transfers end together; each must end downloaded, without an error, its files
// once in the dependency folder.
TEST(TakeDownload, TakesNamingTheSameFilesDownloadAtOnce) {
  TakeDownloadFixture d;
  const ComposableVersion version =
      ComposableVersion::fromJson(Json::parse(d.f.cloud->seededComposableVersion(3112).dump()));
  const std::vector<std::int64_t> ids = {7011, 7013};
  std::vector<Take> takes;
  for (const std::int64_t id : ids) takes.push_back(Take::fromJson(Json::parse(d.f.cloud->seededTake(id).dump())));
  std::vector<FileDownloadRequest> requests = DepHelpers::getTakeDeps(takes[0], d.deps);
  for (const FileDownloadRequest& r : DepHelpers::getTakeCvDeps(version)) requests.push_back(r);
  ASSERT_EQ(DepHelpers::getTakeDeps(takes[1], d.deps), DepHelpers::getTakeDeps(takes[0], d.deps));
  ASSERT_TRUE(
      std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.extractZipPath.has_value(); }));

  // Both holders' archives held until every other file of both has passed its check, then
  // answered together: both downloads end at once.
  std::vector<QString> archives;
  for (const FileDownloadRequest& r : requests) {
    if (r.extractZipPath) archives.push_back(QUrl(QString::fromStdString(r.url)).path());
  }
  for (const QString& path : archives) d.f.cloud->holdNext(path, 2);
  std::vector<state::Subscription> subs;
  for (const Take& take : takes) {
    subs.push_back(d.c->listen(takeDownloadControllerProvider(take.id), [](const auto&, const auto&) {}));
    launch(d.c->notifier(takeStateControllerProvider(take.id)).checkDownload(take, version), "test check");
  }
  const auto othersVerified = [&](std::int64_t id) {
    const auto* dl = d.c->read(takeDownloadControllerProvider(id)).downloadingOrNull();
    return dl && dl->downloadingFiles.size() == requests.size() &&
           std::all_of(dl->downloadingFiles.begin(), dl->downloadingFiles.end(),
                       [](const DownloadingFile& f) { return f.extractZipPath || f.progress == 1.0; });
  };
  ASSERT_TRUE(d.f.pumpUntil(
      [&] {
        return d.f.cloud->heldCount() == 2 * static_cast<int>(archives.size()) && othersVerified(ids[0]) &&
               othersVerified(ids[1]);
      },
      2000));
  d.f.cloud->releaseHeld();

  const auto ended = [&](std::int64_t id) {
    const TakeDownloadState& s = d.c->read(takeDownloadControllerProvider(id));
    const auto* n = s.notDownloadingOrNull();
    return n && (n->error || d.logged("download t-" + std::to_string(id) + " complete"));
  };
  ASSERT_TRUE(d.f.pumpUntil([&] { return ended(ids[0]) && ended(ids[1]); }, 2000));
  for (const Take& take : takes) {
    SCOPED_TRACE(take.id);
    EXPECT_EQ(d.c->read(takeDownloadControllerProvider(take.id)), TakeDownloadState::notDownloading());
    EXPECT_TRUE(fakes::runTask(DepFiles::takeIsDownloaded(take, version, d.deps)));
  }
  EXPECT_FALSE(d.logged("downloadTake error"));
  expectInDeps(d, requests);
}

// Every worker of the shared thread pool held from the first line of `logger` that starts with
// `prefix` until release (or the end of the test): work given to the pool meanwhile waits, so a
// download that logs that line stays in the middle of what it began.
class HeldThreadPool {
 public:
  HeldThreadPool(Logger& logger, std::string prefix) : logger_(logger) {
    hook_ = logger_.subscribe([this, prefix = std::move(prefix)](const LogRecord& record) {
      if (!held_ && record.message.rfind(prefix, 0) == 0) hold();
    });
  }
  ~HeldThreadPool() {
    logger_.unsubscribe(hook_);
    release();
  }
  bool held() const { return held_; }
  void release() { gate_.release(std::exchange(holders_, 0)); }

 private:
  void hold() {
    held_ = true;
    QThreadPool* pool = QThreadPool::globalInstance();
    holders_ = pool->maxThreadCount();
    for (int i = 0; i < holders_; ++i) pool->start([this] { gate_.acquire(); });
  }
  Logger& logger_;
  int hook_ = 0;
  bool held_ = false;
  int holders_ = 0;
  QSemaphore gate_;
};

// A take shown while another take of the same capture is unpacking its files into the dependency
// folder waits for that to end, then finds every file in place and fetches none of them again.
TEST(TakeDownload, ATakeShownWhileAnotherUnpacksTheSameFilesWaitsAndFetchesNothing) {
  TakeDownloadFixture d;
  const ComposableVersion version =
      ComposableVersion::fromJson(Json::parse(d.f.cloud->seededComposableVersion(3112).dump()));
  const Take first = Take::fromJson(Json::parse(d.f.cloud->seededTake(7011).dump()));
  const Take second = Take::fromJson(Json::parse(d.f.cloud->seededTake(7013).dump()));
  std::vector<FileDownloadRequest> requests = DepHelpers::getTakeDeps(first, d.deps);
  for (const FileDownloadRequest& r : DepHelpers::getTakeCvDeps(version)) requests.push_back(r);
  ASSERT_EQ(DepHelpers::getTakeDeps(second, d.deps), DepHelpers::getTakeDeps(first, d.deps));
  const auto fetched = [&] {
    int n = 0;
    for (const FileDownloadRequest& r : requests) n += d.f.requests(QUrl(QString::fromStdString(r.url)).path());
    return n;
  };

  // The first take's unpacking is held from its start.
  HeldThreadPool pool(Logger::get("take_download_controller"), "extracting ");
  std::vector<state::Subscription> subs;
  for (const Take& take : {first, second}) {
    subs.push_back(d.c->listen(takeDownloadControllerProvider(take.id), [](const auto&, const auto&) {}));
  }
  launch(d.c->notifier(takeStateControllerProvider(first.id)).checkDownload(first, version), "test check");
  ASSERT_TRUE(d.f.pumpUntil([&] { return pool.held(); }, 2000))
      << d.c->read(takeDownloadControllerProvider(first.id)).logText();
  const int fetchedOnce = fetched();
  ASSERT_GT(fetchedOnce, 0);

  const std::string secondLooked = "downloading t-" + second.uid + " (";
  d.c->notifier(takeDownloadControllerProvider(second.id)).downloadTake(second, version);
  ASSERT_TRUE(
      d.f.pumpUntil([&] { return d.c->read(takeDepsWorkProvider)->waiting() > 0 || d.logged(secondLooked); }, 2000));
  EXPECT_FALSE(d.logged(secondLooked)) << "the second take looked at the folder while the first unpacked into it";
  pool.release();

  const auto ended = [&](std::int64_t id) {
    const auto* n = d.c->read(takeDownloadControllerProvider(id)).notDownloadingOrNull();
    return n && (n->error || d.logged("download t-" + std::to_string(id) + " complete"));
  };
  ASSERT_TRUE(d.f.pumpUntil([&] { return ended(first.id) && ended(second.id); }, 2000));
  for (const Take& take : {first, second}) {
    SCOPED_TRACE(take.id);
    EXPECT_EQ(d.c->read(takeDownloadControllerProvider(take.id)), TakeDownloadState::notDownloading());
    EXPECT_TRUE(fakes::runTask(DepFiles::takeIsDownloaded(take, version, d.deps)));
  }
  EXPECT_TRUE(d.logged(secondLooked + "0 files)"));
  EXPECT_EQ(fetched(), fetchedOnce) << "each file is fetched once";
  EXPECT_FALSE(d.logged("downloadTake error"));
  expectInDeps(d, requests);
}

}  // namespace
}  // namespace vorlane::test
