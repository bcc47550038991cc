// The asset grid with 1,000 assets, each with its own thumbnail from the fake cloud, offscreen at
// 1300 x 800, scrolled from top to bottom: the 95th percentile of frame times while scrolling, the
// main thread's own CPU time per frame beside it (which other load on the cores leaves as it is),
// and the peak resident memory against a bare Qt Quick window measured first in the same run.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main.h"
#include "app/state/engine_container.h"
#include "app/state/me/me_controller.h"
#include "app/state/sse/sse_state_controller.h"
#include "app/ui/common/view_models/qml_module_types.h"
#include "bench/support/bench_smoke.h"
#include "tests/support/account_fixture.h"
#include "tests/support/service_config_fixture.h"
#include "tests/support/window_items.h"

using namespace vorlane;

namespace {

const int kAssets = bench::fullOrSmoke(1000, 100);

// The fake cloud's GraphQL endpoint in place of the service's.
inline std::vector<state::Override> graphqlAtFake(fakes::AccountFixture& f) {
  return {state::overrideWithValue(serviceConfigProvider, fakes::servicesWithGraphqlAt(f.cloud->baseUrl()))};
}

// Peak resident set of this process so far, in KiB.
long assetsBenchPeakRssKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// One turn of the loop as the application's own would run it. Outside a running loop, objects
// released by code the bench calls directly (the grid's cards that scroll out) wait for their
// deletion forever unless it is asked for, as QTest::qWait does.
void assetsBenchTurn(int ms) {
  QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The fixture's pump (5 ms of loop and of the manual clock a round), deleting what it released.
bool assetsBenchPumpUntil(fakes::AccountFixture& f, const std::function<bool()>& done, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    if (done()) return true;
    f.pump(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return done();
}

void assetsBenchPump(fakes::AccountFixture& f, int rounds) {
  assetsBenchPumpUntil(
      f, [] { return false; }, rounds);
}

// CPU time of the calling thread, in ms: what a frame cost the main thread itself, whatever else
// the cores ran meanwhile.
double assetsBenchThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double assetsBenchMonotonicS() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct AssetsBenchFrameTime {
  double wallMs = 0;
  double cpuMs = 0;  // of the main thread
};

// Renders frames until one is swapped (or a second has passed).
AssetsBenchFrameTime assetsBenchFrame(QQuickView& view) {
  bool swapped = false;
  const auto c = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { swapped = true; });
  const double cpuStart = assetsBenchThreadCpuMs();
  QElapsedTimer t;
  t.start();
  view.update();
  while (!swapped && t.elapsed() < 1000) assetsBenchTurn(5);
  QObject::disconnect(c);
  return {static_cast<double>(t.nsecsElapsed()) / 1e6, assetsBenchThreadCpuMs() - cpuStart};
}

double assetsBenchPercentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(static_cast<double>(values.size()) * p))];
}

long assetsBenchBareWindowPeak() {
  QQuickView bare;
  bare.setResizeMode(QQuickView::SizeRootObjectToView);
  QQmlComponent root(bare.engine());
  root.setData("import QtQuick\nRectangle { width: 1300; height: 800 }", QUrl());
  bare.setContent(QUrl(), &root, root.create());
  bare.resize(1300, 800);
  bare.show();
  for (int i = 0; i < 30; ++i) assetsBenchFrame(bare);
  return assetsBenchPeakRssKib();
}

void BM_AssetsGridScroll(benchmark::State& state) {
  const long barePeak = assetsBenchBareWindowPeak();
  double p95 = 0;
  long gridPeak = 0;
  for (auto _ : state) {
    fakes::AccountFixture f;
    std::unique_ptr<state::Container> c = f.makeContainer(graphqlAtFake(f));
    f.signIn(fakes::kAdaFirebaseUid);
    c->notifier(meProvider).login();
    assetsBenchPumpUntil(
        f,
        [&] {
          const auto* a = c->read(meProvider).authenticatedOrNull();
          return a && !a->isCache;
        },
        1000);
    // The service's clock on the run's, and the account's event stream, which brings the cards'
    // records as in the application.
    f.cloud->advanceClock((f.time->now().millis() - QDateTime::currentMSecsSinceEpoch()) / 1000);
    state::Subscription stream = c->listen(sseStateProvider, [](const auto&, const auto&) {});
    assetsBenchPump(f, 20);
    Json urls = Json::array();
    for (int i = 0; i < kAssets; ++i) {
      QImage image(256, 256, QImage::Format_RGB32);
      image.fill(QColor::fromHsv(i % 360, 180, 60 + i % 160));
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
      const QString key = QStringLiteral("thumbs/%1.png").arg(i);
      f.cloud->storeFile(key, bytes, key);
      urls.push_back(f.cloud->signedDownloadUrl(key).toStdString());
    }
    f.cloud->control("assets/seed", {{"count", kAssets}, {"replace", true}, {"thumbnail_urls", urls}});
    // The service answers from elsewhere, as the real one does: its work is no frame's. Its
    // thread gives way to the program's on the bench's cores, as a server on another machine would.
    QThread cloudThread;
    cloudThread.start();
    f.cloud->serveFrom(&cloudThread);
    QMetaObject::invokeMethod(
        f.cloud.get(), [] { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10); },
        Qt::BlockingQueuedConnection);

    QQuickView view;
    EngineContainer::attach(*view.engine(), *c);
    prepareEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1300, 800);
    setViewRoot(view, "Vorlane.Assets", "AssetsTab");
    view.show();
    assetsBenchPumpUntil(
        f, [&] { return fakes::findAllInWindow(&view, "assetCard").size() >= 10; }, 4000);
    QQuickItem* grid = fakes::findInWindow(&view, "feedGrid");
    std::vector<double> frames, frameCpu;
    // VORLANE_BENCH_FRAME_LOG=<file>: one line per frame (step, wall ms, main thread CPU ms, contentY
    // before the step, rows loaded, start and end in CLOCK_MONOTONIC seconds), to find the slow
    // frames in a `perf record -k CLOCK_MONOTONIC` of the run.
    const char* frameLogPath = std::getenv("VORLANE_BENCH_FRAME_LOG");
    const std::unique_ptr<FILE, int (*)(FILE*)> frameLog(frameLogPath ? std::fopen(frameLogPath, "w") : nullptr,
                                                         &std::fclose);
    // About half a row a frame, from the top to the last of the 1,000 assets in rows of five. At the
    // end of what is loaded the reader waits for the next page, as a person would; that wait is no
    // frame.
    const auto endY = [&] {
      return grid->property("originY").toDouble() + grid->property("contentHeight").toDouble() +
             grid->property("bottomMargin").toDouble() - grid->height();
    };
    const auto rows = [&] { return grid->property("count").toInt(); };
    for (int step = 0; grid && step < 4000; ++step) {
      const double y = grid->property("contentY").toDouble();
      if (y >= endY() - 0.5) {
        if (rows() >= kAssets) break;
        const int before = rows();
        // More rows, or rows that had come and are laid out only now.
        if (!assetsBenchPumpUntil(
                f, [&] { return rows() > before || endY() > y + 0.5; }, 400))
          break;
        assetsBenchPump(f, 2);
        continue;
      }
      const double startS = assetsBenchMonotonicS();
      grid->setProperty("contentY", std::min(y + 137, endY()));
      const AssetsBenchFrameTime frame = assetsBenchFrame(view);
      frames.push_back(frame.wallMs);
      if (frameLog) {
        std::fprintf(frameLog.get(), "%d %.3f %.3f %.1f %d %.6f %.6f\n", step, frame.wallMs, frame.cpuMs, y, rows(),
                     startS, assetsBenchMonotonicS());
      }
      frameCpu.push_back(frame.cpuMs);
      f.time->advance(std::chrono::milliseconds(16));
    }
    QMetaObject::invokeMethod(
        f.cloud.get(), [&] { f.cloud->serveFrom(QCoreApplication::instance()->thread()); },
        Qt::BlockingQueuedConnection);
    cloudThread.quit();
    cloudThread.wait();
    state.counters["rows_loaded"] = grid ? static_cast<double>(rows()) : 0;
    state.counters["frames"] = static_cast<double>(frames.size());
    p95 = assetsBenchPercentile(frames, 0.95);
    state.counters["frame_p50_ms"] = assetsBenchPercentile(frames, 0.5);
    state.counters["frame_cpu_p50_ms"] = assetsBenchPercentile(frameCpu, 0.5);
    state.counters["frame_cpu_p95_ms"] = assetsBenchPercentile(frameCpu, 0.95);
    gridPeak = assetsBenchPeakRssKib();
    state.counters["cards_built"] = static_cast<double>(fakes::findAllInWindow(&view, "assetCard", false).size());
  }
  state.counters["frame_p95_ms"] = p95;
  state.counters["rss_ratio"] = barePeak > 0 ? static_cast<double>(gridPeak) / static_cast<double>(barePeak) : 0;
  state.counters["bare_peak_mib"] = static_cast<double>(barePeak) / 1024;
  state.counters["grid_peak_mib"] = static_cast<double>(gridPeak) / 1024;
}
BENCHMARK(BM_AssetsGridScroll)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The offscreen platform holds every update request 5 ms (a display paces frames by its refresh
  // instead): frames are asked for at once, so that a frame's time is the work that makes it.
  qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
