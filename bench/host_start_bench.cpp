// The host's start: from process start to the first frame of vorlane-hub against a bare Qt Quick
// window program started the same way in the same run (the ratio is printed), and the native
// component registrations alone.
//
// Both programs run offscreen with the scene graph's render-loop timing on; the first line it
// writes marks the first frame. vorlane-hub runs against the fake cloud in this process, with a
// home and runtime folder of its own for every start.

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>

#include "bench/support/bench_smoke.h"
#include "host/native_plugins.h"
#include "tools/fake_cloud/fake_cloud.h"

namespace {

vorlane::fake_cloud::FakeCloud* g_hostBenchCloud = nullptr;
double g_hubSeconds = 0, g_bareSeconds = 0;

// Seconds from start to the first rendered frame, or a negative value when none came.
double secondsToFirstFrame(const QString& program) {
  QTemporaryDir home;
  QDir(home.path()).mkdir("runtime");
  QFile::setPermissions(QDir(home.path()).filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home.path());
  env.insert("XDG_RUNTIME_DIR", QDir(home.path()).filePath("runtime"));
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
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
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProgram(program);
  QElapsedTimer clock;
  clock.start();
  process.start();
  QByteArray err;
  double seconds = -1;
  QDeadlineTimer deadline(30000);
  while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    err += process.readAllStandardError();
    if (err.contains("Frame rendered")) {
      seconds = clock.nsecsElapsed() / 1e9;
      break;
    }
  }
  ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
  if (!process.waitForFinished(15000)) process.kill();
  return seconds;
}

void BM_StartToFirstFrame(benchmark::State& state, QString program, double* total) {
  double sum = 0;
  int runs = 0;
  for (auto _ : state) {
    const double s = secondsToFirstFrame(program);
    if (s < 0) {
      state.SkipWithError("no frame within 30 s");
      return;
    }
    state.SetIterationTime(s);
    sum += s;
    ++runs;
  }
  *total = runs ? sum / runs : 0;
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
  vorlane::fake_cloud::FakeCloud cloud;
  if (!cloud.start()) return 1;
  g_hostBenchCloud = &cloud;
  const int starts = vorlane::bench::fullOrSmoke(5, 1);
  benchmark::RegisterBenchmark("StartToFirstFrame/bare_quick_window", BM_StartToFirstFrame, QStringLiteral(VORLANE_BARE_QUICK_BINARY),
                               &g_bareSeconds)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(starts);
  benchmark::RegisterBenchmark("StartToFirstFrame/vorlane_hub", BM_StartToFirstFrame, QStringLiteral(VORLANE_HUB_BINARY), &g_hubSeconds)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(starts);
  benchmark::RegisterBenchmark("RegisterNativePlugins", BM_RegisterNativePlugins)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_bareSeconds > 0 && g_hubSeconds > 0) {
    std::printf("start to first frame: vorlane-hub %.0f ms, bare Qt Quick window %.0f ms, ratio %.2f\n", g_hubSeconds * 1000,
                g_bareSeconds * 1000, g_hubSeconds / g_bareSeconds);
  }
  return 0;
}
