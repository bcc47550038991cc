// The host's start against a bare Qt Quick window program started the same way in the same run,
// in alternating starts, with the ratios printed: from process start to the first frame, the
// memory held once idle (vorlane-hub signed out, on the sign-in page), the wall time of a second
// start that hands a link to the running one, and the native component registrations alone.
//
// Both programs run offscreen with the scene graph's render-loop timing on; the first line it
// writes marks the first frame. vorlane-hub runs against the fake cloud in this process, with a
// home and runtime folder of its own for every start. --starts=N (default 7) sets the number of
// starts of each program; --hub=PATH measures another build's vorlane-hub.

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "host/native_plugins.h"
#include "tools/fake_cloud/fake_cloud.h"

namespace {

vorlane::fake_cloud::FakeCloud* g_hostBenchCloud = nullptr;

// How long a started program is left alone after its first frame before its memory is read: the
// hub has signed in anonymously and shows its sign-in code by then.
constexpr int kIdleMs = 4000;

// A program started with a home and runtime folder of its own, offscreen, against the fake cloud.
struct BenchStart {
  QTemporaryDir home;
  QProcess process;
  QByteArray err;
  QElapsedTimer clock;

  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", QDir(home.path()).filePath("runtime"));
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      env.insert(name, QDir(home.path()).filePath(QString::fromLatin1(name).toLower()));
    }
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "qt.scenegraph.time.renderloop=true");
    const QString base = g_hostBenchCloud->baseUrl().toString();
    env.insert("VORLANE_GRAPHQL_URL", base + "/graphql");
    for (const char* name : {"VORLANE_REST_URL", "VORLANE_SSE_URL", "VORLANE_AUTH_URL", "VORLANE_UPDATE_URL", "VORLANE_ADDON_INDEX_URL"}) {
      env.insert(name, base);
    }
    env.insert("VORLANE_AUTH_API_KEY", "fake-api-key");
    env.insert("VORLANE_CDN_DOMAIN_MARKER", g_hostBenchCloud->baseUrl().authority() + "/");
    env.insert("VORLANE_CRASH_DSN", "http://0123456789abcdef0123456789abcdef@" + g_hostBenchCloud->baseUrl().authority() + "/1");
    return env;
  }

  explicit BenchStart(const QString& program) {
    QDir(home.path()).mkdir("runtime");
    QFile::setPermissions(QDir(home.path()).filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    process.setProcessEnvironment(environment());
    process.setProgram(program);
    clock.start();
    process.start();
  }
  ~BenchStart() {
    if (process.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(15000)) process.kill();
    process.waitForFinished(5000);
  }

  // Seconds from start to the first rendered frame, or a negative value when none came.
  double firstFrame() {
    QDeadlineTimer deadline(30000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      err += process.readAllStandardError();
      if (err.contains("Frame rendered")) return clock.nsecsElapsed() / 1e9;
    }
    return -1;
  }

  void idle(int ms) {
    QDeadlineTimer deadline(ms);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      process.readAllStandardError();
    }
  }

  // The resident memory in MB, or a negative value once the program ended.
  double residentMb() const {
    QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    }
    return -1;
  }
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures {
  std::vector<double> frame, rss;
};

bool measureStart(const QString& program, Figures& out, int idleMs) {
  BenchStart start(program);
  const double seconds = start.firstFrame();
  if (seconds < 0) {
    std::fprintf(stderr, "%s: no frame within 30 s\n%s\n", qPrintable(program), start.err.constData());
    return false;
  }
  out.frame.push_back(seconds);
  start.idle(idleMs);
  out.rss.push_back(start.residentMb());
  return true;
}

// Wall seconds of each second start that hands a link to a running hub.
std::vector<double> measureHandovers(const QString& hub, int count) {
  std::vector<double> out;
  BenchStart primary(hub);
  if (primary.firstFrame() < 0) return out;
  for (int i = 0; i < count; ++i) {
    QProcess second;
    second.setProcessEnvironment(primary.environment());
    second.setProgram(hub);
    second.setArguments({QStringLiteral("--open-url"), QStringLiteral("vorlane://checkout?success=true&offer_uid=o1")});
    QElapsedTimer clock;
    clock.start();
    second.start();
    QDeadlineTimer deadline(30000);
    while (second.state() != QProcess::NotRunning && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      primary.process.readAllStandardError();
    }
    if (second.state() != QProcess::NotRunning || second.exitCode() != 0) {
      std::fprintf(stderr, "handover start failed: %s\n", second.readAllStandardError().constData());
      second.kill();
      second.waitForFinished(5000);
      return {};
    }
    out.push_back(clock.nsecsElapsed() / 1e9);
  }
  return out;
}

void BM_RegisterNativePlugins(benchmark::State& state) {
  QQuickView view;
  const vorlane::host::NativePluginContext context{std::make_shared<vorlane::QtDeepLinkSource>(), &view};
  for (auto _ : state) {
    vorlane::NativePluginRegistry registry;
    vorlane::host::registerNativePlugins(registry, context);
    benchmark::DoNotOptimize(registry);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int starts = vorlane::bench::fullOrSmoke(7, 1);
  QString hubBinary = QStringLiteral(VORLANE_HUB_BINARY);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--starts=", 9) == 0) starts = std::max(1, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--hub=", 6) == 0) hubBinary = QString::fromLocal8Bit(argv[i] + 6);
  }
  const int idleMs = vorlane::bench::fullOrSmoke(kIdleMs, 200);
  vorlane::fake_cloud::FakeCloud cloud;
  if (!cloud.start()) return 1;
  g_hostBenchCloud = &cloud;

  // Alternating, so that the machine's load weighs on both alike.
  Figures bare, hub;
  for (int i = 0; i < starts; ++i) {
    if (!measureStart(QStringLiteral(VORLANE_BARE_QUICK_BINARY), bare, idleMs)) return 1;
    if (!measureStart(hubBinary, hub, idleMs)) return 1;
  }
  const std::vector<double> handovers = measureHandovers(hubBinary, starts);
  if (handovers.empty()) return 1;

  benchmark::RegisterBenchmark("RegisterNativePlugins", BM_RegisterNativePlugins)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const auto list = [](const std::vector<double>& v, double scale) {
    QString out;
    for (double x : v) out += QString::number(x * scale, 'f', 0) + ' ';
    return out.trimmed();
  };
  const double bareFrame = median(bare.frame), hubFrame = median(hub.frame);
  const double bareRss = median(bare.rss), hubRss = median(hub.rss);
  std::printf("starts: %d of each, alternating; medians\n", starts);
  std::printf("first frame: vorlane-hub %.0f ms [%s], bare Qt Quick window %.0f ms [%s], ratio %.2f (goal <= 1.5)\n",
              hubFrame * 1000, qPrintable(list(hub.frame, 1000)), bareFrame * 1000, qPrintable(list(bare.frame, 1000)),
              hubFrame / bareFrame);
  std::printf("idle memory after %d ms: vorlane-hub signed out %.1f MB, bare %.1f MB, ratio %.2f (goal <= 1.3x bare + 20 MB = %.1f MB)\n",
              idleMs, hubRss, bareRss, hubRss / bareRss, 1.3 * bareRss + 20);
  std::printf("handover start (--open-url to a running instance): %.0f ms wall [%s] (goal < 300 ms)\n", median(handovers) * 1000,
              qPrintable(list(handovers, 1000)));
  return 0;
}
