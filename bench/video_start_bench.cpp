// Start latency of a render video against the loopback fake cloud: from the open of a new libmpv
// player to the moment a view may show it (a known width and more than 1 s buffered; the manager
// adds its fixed 250 ms on top). HLS (master, rendition, one-second segments, signed cookies)
// against the single MP4 file, in one run; counters give the time to open and to that moment.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <memory>

#include "app/platform/mpv_media_player.h"
#include "app/utils/url_helpers.h"
#include "bench/support/bench_smoke.h"
#include "tests/support/run_task.h"
#include "tools/fake_cloud/fake_cloud.h"
#include "tools/fake_cloud/render_media.h"

namespace {

using namespace vorlane;
namespace media = vorlane::fake_cloud::render_media;

fake_cloud::FakeCloud& videoBenchCloud() {
  static fake_cloud::FakeCloud* cloud = [] {
    fake_cloud::FakeCloudOptions options;
    options.heartbeatIntervalMs = 0;
    auto* c = new fake_cloud::FakeCloud(options);
    c->start();
    return c;
  }();
  return *cloud;
}

void startVideo(benchmark::State& state, bool hls) {
  fake_cloud::FakeCloud& cloud = videoBenchCloud();
  if (!cloud.storedFile(media::kVideoKey)) {
    state.SkipWithError("no render videos (no ffmpeg at build time)");
    return;
  }
  initializeMpvLibrary();
  MpvMediaPlayerFactory factory(MpvPlayerOptions{.allowUrl = [](const QUrl&) { return true; }, .audioOutput = "null"});
  double openMs = 0;
  double readyMs = 0;
  for (auto _ : state) {
    const QString url = hls ? cloud.signedFolderUrl(media::kHlsFolder, media::kHlsMasterKey)
                            : cloud.signedDownloadUrl(media::kVideoKey);
    MediaHeaders headers;
    for (auto& [name, value] : UrlHelpers::getHeadersFromUrl(url.toStdString())) headers.emplace_back(name, value);
    QElapsedTimer clock;
    clock.start();
    std::shared_ptr<MediaPlayer> player = factory.createPlayer();
    std::shared_ptr<MediaVideoOutput> output = factory.createVideoOutput(player);
    fakes::runTask(player->open(QUrl(url), headers));
    const qint64 opened = clock.nsecsElapsed();
    while (!(player->width() && player->bufferedDuration() > std::chrono::seconds(1)) && clock.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const qint64 ready = clock.nsecsElapsed();
    state.SetIterationTime(static_cast<double>(ready) / 1e9);
    openMs += static_cast<double>(opened) / 1e6;
    readyMs += static_cast<double>(ready) / 1e6;
    player->dispose();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["open_ms"] = openMs / n;
  state.counters["ready_ms"] = readyMs / n;
}

void BM_VideoStartHls(benchmark::State& state) { startVideo(state, true); }
void BM_VideoStartMp4(benchmark::State& state) { startVideo(state, false); }
const int kStarts = bench::fullOrSmoke(10, 1);
BENCHMARK(BM_VideoStartHls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kStarts);
BENCHMARK(BM_VideoStartMp4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kStarts);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
