// The render export against the fake cloud over real HTTP: the BatchExportTake query through the
// GraphQL client, the real downloader fetching signed files, and a real folder on disk.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/state/batch_render_artifact_export_state/batch_export_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/utils/async.h"
#include "tests/app/state/sse/event_stream_fixture.h"
#include "tests/support/test_files.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace vorlane {
// gtest finds PrintTo through the argument's namespace, so these overloads have to sit in vorlane
// next to the types. With them a failed comparison shows the failure's text.
inline void PrintTo(const RenderArtifactBatchExportFetchFailure& f, std::ostream* os) { *os << f.toString(); }
inline void PrintTo(const FileDownloadFailure& f, std::ostream* os) { *os << f.toString(); }
}  // namespace vorlane

namespace {

// Leading dots, separators, colons and control characters each become one underscore, while later
// dots stay. For "../../etc/passwd" the two leading dots and the first slash give "___", the next
// ".." is kept, and the remaining slashes give "_", which makes "___.._etc_passwd".
TEST(SanitizeExportPrefix, KeepsTheNameOneComponentOfTheChosenFolder) {
  struct Case {
    const char* prefix;
    const char* expected;
  };
  const Case cases[] = {
      {"Kitchen_take 3_render v2", "Kitchen_take 3_render v2"},
      {"../../etc/passwd", "___.._etc_passwd"},
      {"..", "__"},
      {".hidden", "_hidden"},
      {"a/b\\c:d", "a_b_c_d"},
      {"tab\there\nnew", "tab_here_new"},
      {"Küche.v2", "Küche.v2"},
      {"", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.prefix);
    EXPECT_EQ(sanitizeExportPrefix(k.prefix), k.expected);
  }
}

// Hidden entries are listed too, so a stray dot file also breaks a comparison. Sorting gives the
// expected lists one fixed order.
QStringList entriesOf(const QString& folder) {
  QStringList names = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  names.sort();
  return names;
}

// Drives one export at a time through the container. A test calls startCloud, then signIn, then
// startExport; listening to the provider is what sets the fetch going. Every state the listener
// receives is appended to published, while state() and as() read the current one.
struct BatchExport : test::EventStreamFixture {
  QTemporaryDir chosen;
  std::vector<RenderArtifactBatchExportState> published;
  std::optional<state::Subscription> exportSub;
  std::string uid = "rn_courtyard_1";
  // The holder of one dialog's export of `uid`.
  BatchExportKey key() const { return {uid, "dialog-1"}; }

  void startCloud() {
    start({state::overrideWithValue(serviceConfigProvider, fakes::servicesWithGraphqlAt(f.cloud->baseUrl()))});
  }
  // uid has to be set before key() is used, since the key is built from it. published is emptied
  // so that it holds the states of this export alone.
  void startExport(const std::string& renderUid = "rn_courtyard_1") {
    uid = renderUid;
    published.clear();
    exportSub.emplace(
        c->listen(batchExportStateProvider(key()),
                  [this](const auto&, const RenderArtifactBatchExportState& s) { published.push_back(s); }));
  }
  // Once the subscription is gone nobody observes the holder, and collecting it lets the next
  // startExport with the same key begin with a new fetch.
  void stopExport() {
    exportSub.reset();
    c->collectUnobserved();
  }
  BatchExportController& holder() { return c->notifier(batchExportStateProvider(key())); }
  const RenderArtifactBatchExportState& state() { return c->read(batchExportStateProvider(key())); }
  // Gives null when the current state is another variant, which is why the tests can poll it until
  // the wanted state appears.
  template <typename V>
  const V* as() {
    return state().template as<V>();
  }
  // Dereferences without a check, so it may be called only while the state is FetchDone. The same
  // holds for kinds(), which reads through it.
  const RenderArtifactSet& fetched() { return as<batch_export_state::FetchDone>()->renderArtifacts; }
  bool fetchDone() {
    return f.pumpUntil([&] { return as<batch_export_state::FetchDone>() != nullptr; });
  }
  // The kinds of the fetched artifacts whose file name is one of `names`.
  std::vector<RenderArtifactType> kinds(std::initializer_list<const char*> names) {
    // The result follows the order of the fetched artifacts, not that of the names. A name without
    // a match adds nothing, and a name carried by two artifacts adds an entry for each.
    std::vector<RenderArtifactType> out;
    for (const RenderArtifact& a : fetched()) {
      for (const char* n : names) {
        if (a.filename() == n) out.push_back(a.artifactType);
      }
    }
    return out;
  }
  QString tmpFolder() { return c->read(tmpDirectoryProvider); }
  // The temporary folder holds nothing of an export once it has ended.
  QStringList tmpLeftovers() {
    QStringList out;
    // Folders are passed over: only files count as leftovers.
    for (const QString& e : entriesOf(tmpFolder())) {
      if (!QFileInfo(QDir(tmpFolder()).filePath(e)).isDir()) out << e;
    }
    return out;
  }
  // ASSERT_TRUE leaves the function with a plain return, so this helper has to return void.
  void signInAndFetch(const std::string& renderUid = "rn_courtyard_1") {
    signIn();
    startExport(renderUid);
    ASSERT_TRUE(fetchDone());
  }
};

TEST_F(BatchExport, AQuickAnswerIsHeldBack500MsAndASlowOneShowsAtOnce) {
  startCloud();
  signIn();
  // Quick: the answer is in, but the list waits 500 ms on the clock.
  startExport();
  EXPECT_TRUE(state().is<batch_export_state::FetchingArtifacts>());
  ASSERT_TRUE(settle([&] { return logged("batch export fetch success in 0ms"); }));
  // The test clock stands still here while real time passes, which gives a list shown too early
  // the chance to appear.
  idle(100);
  EXPECT_TRUE(state().is<batch_export_state::FetchingArtifacts>());
  // 499 ms and then 1 ms more pin the edge: the list is still held back at 499 and shown at 500.
  f.time->advance(499ms);
  idle(50);
  EXPECT_TRUE(state().is<batch_export_state::FetchingArtifacts>());
  f.time->advance(1ms);
  ASSERT_TRUE(settle([&] { return as<batch_export_state::FetchDone>() != nullptr; }));
  EXPECT_EQ(fetched().size(), 5u);
  for (const RenderArtifact& a : fetched()) EXPECT_FALSE(a.checksum.empty());
  stopExport();

  // Slow: 700 ms pass on the clock before the answer; it shows as it arrives.
  f.cloud->holdNext("/graphql", 1);
  startExport();
  ASSERT_TRUE(settle([&] { return f.cloud->heldCount() == 1; }));
  // 700 ms is already past the 500 ms hold, so the list has to show without another step of the
  // clock. The logged duration comes from the same clock and is exactly 700 ms.
  f.time->advance(700ms);
  ASSERT_EQ(f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(settle([&] { return as<batch_export_state::FetchDone>() != nullptr; }));
  EXPECT_TRUE(logged("batch export fetch success in 700ms"));
}

TEST_F(BatchExport, FetchFailuresCarryTheUserTextOfTheirCause) {
  startCloud();
  signIn();
  // The backend's record is JSON text inside the message string, so it is encoded twice. Its
  // message and code give "Render not found (40401)". In the second body the message is the bare
  // word "boom", which is no such record, so the user gets the general text.
  const Json backendError = {
      {"data", nullptr},
      {"errors", Json::array({{{"message", Json{{"message", "Render not found"}, {"code", 40401}}.dump()}}})}};
  const Json noBackendRecord = {{"data", nullptr}, {"errors", Json::array({{{"message", "boom"}}})}};
  struct Case {
    const char* name;
    std::function<void()> fault;
    std::chrono::milliseconds wait;
    const char* message;
  };
  const Case cases[] = {
      {"backend error record",
       [&] { f.cloud->failNext("/graphql", 1, 200, QByteArray::fromStdString(backendError.dump())); }, 0ms,
       "Render not found (40401)"},
      {"other error", [&] { f.cloud->failNext("/graphql", 1, 200, QByteArray::fromStdString(noBackendRecord.dump())); },
       0ms, "An unknown error occured during batch export."},
      {"no error list", [&] { f.cloud->failNext("/graphql", 1, 502, "bad gateway"); }, 0ms,
       "Failed to connect to Vorlane."},
      {"no answer in 5 s", [&] { f.cloud->holdNext("/graphql", 1); }, 5000ms, "A timeout occured"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The fault has to be in place before startExport, because listening already sends the query.
    k.fault();
    startExport();
    if (k.wait.count()) {
      // The clock moves once the query is out, its answer held meanwhile.
      ASSERT_TRUE(settle([&] { return f.cloud->heldCount() == 1; }));
      f.time->advance(k.wait);
    }
    ASSERT_TRUE(settle([&] { return as<batch_export_state::FetchFailed>() != nullptr; }));
    EXPECT_EQ(as<batch_export_state::FetchFailed>()->error, RenderArtifactBatchExportFetchFailure::request(k.message));
    // The export is dropped before its held answer is released, so a late answer cannot show up as
    // a state of the next case. The short idle lets that answer drain.
    stopExport();
    f.cloud->releaseHeld();
    f.cloud->clearFaults();
    idle(100);
  }
}

TEST_F(BatchExport, EveryChosenFileLandsVerifiedUnderThePrefixWithDistinctNames) {
  startCloud();
  signInAndFetch();
  // Whatever sits in the folder under a target name is replaced.
  const QString folder = chosen.path();
  {
    QFile old(QDir(folder).filePath("Kitchen_take 3_render v2-video.mp4"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  // At downloadDone every copy is in place and no temporary file is left.
  bool placedAtDone = false;
  // The check runs inside the notification itself. Looking at the disk only after settle would
  // also accept copies that landed after DownloadDone was published.
  auto doneCheck =
      c->listen(batchExportStateProvider(key()), [&](const auto&, const RenderArtifactBatchExportState& s) {
        if (!s.is<batch_export_state::DownloadDone>()) return;
        // startExport added its listener first, and this counts on it having run already:
        // DownloadDone is then the last entry of published and the state before it the second to
        // last. That one still lists the files with their paths.
        const auto* last =
            published.size() > 1 ? published[published.size() - 2].as<batch_export_state::Downloading>() : nullptr;
        placedAtDone = last != nullptr;
        // Without a Downloading state before the end the loop has nothing to go through and
        // placedAtDone stays false.
        for (const DownloadingFile& e : last ? last->downloadingFiles : std::vector<DownloadingFile>{}) {
          // filePath is the final place and downloadFilePath the temporary one. The copy must
          // match the checksum it was requested with, as base64 MD5, and the temporary file must
          // be gone.
          placedAtDone = placedAtDone &&
                         fakes::fileMd5Base64(QString::fromStdString(e.filePath)) == e.request.checksum &&
                         !QFile::exists(QString::fromStdString(e.downloadFilePath));
        }
      });
  launch(holder().downloadArtifacts(folder,
                                    kinds({"video.mp4", "multilayer_exr_frame.exr", "audio_mixdown_linear_pcm.wav"}),
                                    "Kitchen_take 3_render v2"));
  ASSERT_TRUE(settle([&] { return as<batch_export_state::DownloadDone>() != nullptr; }));
  EXPECT_TRUE(placedAtDone);
  // Three names give four files, because two artifacts are called multilayer_exr_frame.exr. The
  // second gets " (2)" before its extension instead of overwriting the first, and it sorts ahead
  // because a blank comes before a dot.
  EXPECT_EQ(entriesOf(folder),
            (QStringList{"Kitchen_take 3_render v2-audio_mixdown_linear_pcm.wav",
                         "Kitchen_take 3_render v2-multilayer_exr_frame (2).exr",
                         "Kitchen_take 3_render v2-multilayer_exr_frame.exr", "Kitchen_take 3_render v2-video.mp4"}));
  EXPECT_EQ(as<batch_export_state::DownloadDone>()->renderArtifacts.size(), 4u);
  EXPECT_TRUE(tmpLeftovers().isEmpty()) << tmpLeftovers().join(", ").toStdString();
  // Progress only grows and stays within 0..1.
  double last = 0;
  // Checked over the whole record of published states, since a step backwards between two polls
  // would go unnoticed. Equal neighbours are allowed.
  for (const auto& s : published) {
    if (const auto* d = s.as<batch_export_state::Downloading>()) {
      EXPECT_GE(d->progress, last);
      EXPECT_LE(d->progress, 1.0);
      last = d->progress;
    }
  }
  // The export is over: nothing starts again.
  launch(holder().downloadArtifacts(folder, {RenderArtifactType::video()}, "x"));
  EXPECT_TRUE(state().is<batch_export_state::DownloadDone>());
}

TEST_F(BatchExport, APrefixThatPointsElsewhereStillWritesIntoTheChosenFolder) {
  startCloud();
  signInAndFetch();
  // The target is a folder inside the chosen one, so a file written beside it would show in the
  // second listing.
  const QString folder = QDir(chosen.path()).filePath("inner");
  ASSERT_TRUE(QDir().mkpath(folder));
  launch(holder().downloadArtifacts(folder, kinds({"beauty_pass.jpg"}), "../../outside"));
  ASSERT_TRUE(settle([&] { return as<batch_export_state::DownloadDone>() != nullptr; }));
  EXPECT_EQ(entriesOf(folder), QStringList{"___.._outside-beauty_pass.jpg"});
  EXPECT_EQ(entriesOf(chosen.path()), QStringList{"inner"});
}

TEST_F(BatchExport, NothingChosenAndCallsOutsideAFinishedFetchDoNothingOrFail) {
  startCloud();
  signIn();
  startExport();
  // Still fetching: ignored.
  launch(holder().downloadArtifacts(chosen.path(), {}, "p"));
  EXPECT_TRUE(state().is<batch_export_state::FetchingArtifacts>());
  ASSERT_TRUE(fetchDone());
  // Taken now, while the state is FetchDone. After the failed call below kinds() would have no
  // fetched list to read.
  const std::vector<RenderArtifactType> video = kinds({"video.mp4"});
  // No artifact has this name, so the choice is empty. The failure is there as soon as launch
  // returns, with no settling needed.
  launch(holder().downloadArtifacts(chosen.path(), kinds({"no_such.file"}), "p"));
  ASSERT_NE(as<batch_export_state::DownloadFailed>(), nullptr);
  EXPECT_TRUE(as<batch_export_state::DownloadFailed>()->renderArtifacts.empty());
  EXPECT_EQ(as<batch_export_state::DownloadFailed>()->downloadFailure,
            FileDownloadFailure::downloadFailure("No files to download for batch export"));
  // A failed export is final for its holder: even a valid choice is ignored, and the folder stays
  // empty.
  launch(holder().downloadArtifacts(chosen.path(), video, "p"));
  EXPECT_NE(as<batch_export_state::DownloadFailed>(), nullptr);
  EXPECT_TRUE(entriesOf(chosen.path()).isEmpty());
}

TEST_F(BatchExport, OneBadFileFailsTheWholeExportAndTheFolderStaysAsItWas) {
  startCloud();
  signIn();
  const QString folder = chosen.path();
  {
    QFile old(QDir(folder).filePath("p-video.mp4"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  struct Case {
    const char* name;
    const char* render;
    std::function<void()> fault;
    FileDownloadFailure::Kind kind;
    const char* messageStart;
  };
  // Each fault hits one of the two chosen files, except the last case, where the target folder
  // does not exist. An empty messageStart accepts whatever text the transfer reports.
  const Case cases[] = {
      {"wrong checksum", "rn_courtyard_bad", [] {}, FileDownloadFailure::Kind::checksumMismatch, "checksum mismatch "},
      {"cut body", "rn_courtyard_1", [&] { f.cloud->cutNext("/_storage/files/", 1); },
       FileDownloadFailure::Kind::downloadFailure, ""},
      {"refused start", "rn_courtyard_1", [&] { f.cloud->failNext("/_storage/files/", 1, 403); },
       FileDownloadFailure::Kind::unknown, "downloadFiles error "},
      {"folder gone", "rn_courtyard_1", [] {}, FileDownloadFailure::Kind::unknown, "cannot copy to "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    startExport(k.render);
    ASSERT_TRUE(fetchDone());
    // The service's checksum for beauty_pass.jpg, the file whose bytes do not match in the
    // "rn_courtyard_bad" render. The other cases do not use it.
    std::string expected;
    for (const RenderArtifact& a : fetched()) {
      if (a.filename() == "beauty_pass.jpg") expected = a.checksum;
    }
    k.fault();
    const bool gone = std::string(k.name) == "folder gone";
    const QString target = gone ? QDir(folder).filePath("missing") : folder;
    launch(holder().downloadArtifacts(target, kinds({"video.mp4", "beauty_pass.jpg"}), "p"));
    ASSERT_TRUE(settle([&] { return as<batch_export_state::DownloadFailed>() != nullptr; }));
    const FileDownloadFailure& failure = as<batch_export_state::DownloadFailed>()->downloadFailure;
    EXPECT_EQ(failure.kind(), k.kind) << failure.toString();
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(failure.message().rfind(k.messageStart, 0), 0u) << failure.message();
    if (k.kind == FileDownloadFailure::Kind::checksumMismatch) {
      // The service's checksum first, then that of the bytes that came.
      EXPECT_EQ(failure.message().rfind("checksum mismatch " + expected + "!=", 0), 0u);
      // The length shows that a second checksum of the same size follows and nothing else. With
      // base64 MD5 sums of 24 characters that is 20 + 2 * 24 = 68.
      EXPECT_EQ(failure.message().size(), std::string("checksum mismatch !=").size() + 2 * expected.size());
    }
    // The other chosen file is missing too, although its own transfer may have gone well: copies
    // are made only once the whole set is good. The earlier p-video.mp4 keeps its content for the
    // same reason.
    EXPECT_EQ(entriesOf(folder), QStringList{"p-video.mp4"});
    QFile old(QDir(folder).filePath("p-video.mp4"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
    // Waited for rather than checked at once, because the temporary files may go only after the
    // failure is published.
    ASSERT_TRUE(settle([&] { return tmpLeftovers().isEmpty(); })) << tmpLeftovers().join(", ").toStdString();
    stopExport();
    f.cloud->clearFaults();
  }
}

TEST_F(BatchExport, ACancelWhileTransfersStartLeavesNothingRunningAndNothingWritten) {
  startCloud();
  signInAndFetch();
  // Taken before the download, so that reports from the earlier steps do not count against the
  // cancel.
  const std::size_t reports = f.crashes->captured.size();
  // The file host answers late: the cancel comes before any transfer has started.
  f.cloud->holdNext("/_storage/files/", 3);
  launch(holder().downloadArtifacts(chosen.path(),
                                    kinds({"video.mp4", "beauty_pass.jpg", "audio_mixdown_linear_pcm.wav"}), "p"));
  // The state is already Downloading while no transfer exists yet. The cancel therefore finds no
  // controller to stop and has to take hold by itself.
  ASSERT_TRUE(state().is<batch_export_state::Downloading>());
  EXPECT_TRUE(as<batch_export_state::Downloading>()->downloadControllers.empty());
  launch(holder().cancelDownload());
  EXPECT_TRUE(state().is<batch_export_state::Uninitialized>());
  // All three requests must have reached the host before the answers are released. Otherwise the
  // release would miss some and they would stay held.
  ASSERT_TRUE(settle([&] { return f.cloud->requestCount("/_storage/files/") == 3; }));
  // The late answers land after the cancel. Nothing may come of them, and nothing marks the moment
  // they are read: a slow machine can only miss a stray write here, never fail.
  f.cloud->releaseHeld();
  idle(800);
  EXPECT_TRUE(state().is<batch_export_state::Uninitialized>());
  EXPECT_TRUE(entriesOf(chosen.path()).isEmpty());
  EXPECT_TRUE(tmpLeftovers().isEmpty()) << tmpLeftovers().join(", ").toStdString();
  EXPECT_EQ(f.crashes->captured.size(), reports);  // a cancel is no failure
  EXPECT_TRUE(logged("cancelling download rn_courtyard_1 downloading"));
}

}  // namespace
