// The progress rule of a take download, driven report by report through a scripted downloader:
// which reports count, the mean over the entries, and a checksum check as the only way to 1.

#include <QFile>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/platform/file_downloader_provider.h"
#include "tests/app/state/takes/take_download_fixture.h"

namespace vorlane::test {
namespace {

// Starts every transfer at once and lets the test send its reports.
class ScriptedTakeDownloader final : public FileDownloader {
 public:
  struct Handle final : FileDownloadHandle {
    void cancel() override { cancelled = true; }
    QCoro::Task<> begun() override { co_return; }
    bool cancelled = false;
  };
  std::shared_ptr<FileDownloadHandle> start(FileDownloadTask task) override {
    tasks.push_back(std::move(task));
    handles.push_back(std::make_shared<Handle>());
    return handles.back();
  }
  // Writes the body and reports the end, as a finished transfer does.
  void finish(std::size_t i, const QByteArray& body) {
    QFile f(tasks[i].destination);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
    f.close();
    tasks[i].onDone();
  }
  std::vector<FileDownloadTask> tasks;
  std::vector<std::shared_ptr<Handle>> handles;
};

TEST(TakeDownloadProgress, OnlyFractionsStrictlyInsideCountAndOnlyTheCheckCompletes) {
  auto downloader = std::make_shared<ScriptedTakeDownloader>();
  TakeDownloadFixture d(
      {state::overrideWithValue(fileDownloaderProvider, std::shared_ptr<FileDownloader>(downloader))});
  const QByteArray a = takeBytes("A", 1000, 1);
  const QByteArray b = takeBytes("B", 1000, 2);
  const std::vector<FileDownloadRequest> requests = {d.serve("takes/a.png", a, FileDownloadType::png()),
                                                     d.serve("takes/b.json", b, FileDownloadType::json())};
  ASSERT_TRUE(d.download(requests, [&] { return downloader->tasks.size() == 2; }));
  d.f.pump(2);
  const auto progress = [&] { return d.state().downloadingOrNull()->progress; };
  const auto entry = [&](std::size_t i) { return d.state().downloadingOrNull()->downloadingFiles[i].progress; };

  struct Report {
    std::size_t task;
    qint64 received, total;
    double overall;  // the published mean after the report
  };
  const Report reports[] = {
      {0, 50, 100, 0.25},   // (0.5 + 0) / 2
      {0, 0, 100, 0.25},    // exactly 0: ignored
      {0, 100, 100, 0.25},  // exactly 1: waits for the checksum
      {0, 30, -1, 0.25},    // no length
      {0, 30, 0, 0.25},     // an empty length
      {1, 25, 100, 0.375},  // (0.5 + 0.25) / 2
  };
  for (const Report& r : reports) {
    downloader->tasks[r.task].onProgress(r.received, r.total);
    EXPECT_DOUBLE_EQ(progress(), r.overall) << r.task << ": " << r.received << "/" << r.total;
  }
  EXPECT_DOUBLE_EQ(entry(0), 0.5);

  // A passes its check: 1 for it, the others as they were.
  downloader->finish(0, a);
  ASSERT_TRUE(d.f.pumpUntil([&] { return entry(0) == 1.0; }));
  EXPECT_DOUBLE_EQ(progress(), 0.625);
  EXPECT_TRUE(d.logged("task " + requests[0].checksum + " png completed"));

  // B fails its check: every transfer is stopped, and later reports change nothing.
  downloader->finish(1, "not b");
  ASSERT_TRUE(d.f.pumpUntil([&] { return d.error().has_value(); }));
  EXPECT_EQ(d.error()->message,
            "Checksum mismatch for " + requests[1].checksum + "!=" + fakes::md5Base64("not b") + " ");
  for (const auto& h : downloader->handles) EXPECT_TRUE(h->cancelled);
  const TakeDownloadState failed = d.state();
  downloader->tasks[1].onProgress(60, 100);
  downloader->tasks[0].onDone();
  d.f.pump(4);
  EXPECT_EQ(d.state(), failed);
  EXPECT_TRUE(d.logged("task " + requests[1].checksum + " json progress update (0.6) but was cancelled"));
  EXPECT_TRUE(fakes::folderEntries(d.deps).isEmpty());
}

}  // namespace
}  // namespace vorlane::test
