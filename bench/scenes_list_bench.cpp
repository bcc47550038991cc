// The scenes list scrolled offscreen at 1152 x 720 while 1,000 scenes page in from the fake cloud
// over HTTP, against a bare Qt Quick window of the same size in the same run. Counters:
// frame_p95_ms (goal under 16) and rss_ratio, the peak RSS with the list over the peak with the
// bare window (goal at most 2).

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "app/main.h"
#include "app/platform/preferences_store.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/engine_container.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/state/workspace/workspace_selector.h"
#include "app/ui/common/feeds/paged_feed_model.h"
#include "app/ui/common/view_models/qml_module_types.h"
#include "app/ui/scenes_tab/scenes_list_model.h"
#include "bench/support/bench_smoke.h"
#include "tests/support/fake_identity_user.h"
#include "tests/support/fixed_token_source.h"
#include "tests/support/scripted_account.h"
#include "tests/support/service_config_fixture.h"
#include "tools/fake_cloud/fake_cloud.h"

using namespace vorlane;

namespace {

constexpr std::int64_t kBenchWorkspace = 8800;
const int kBenchScenes = bench::fullOrSmoke(1000, 150);
// Frames of the scroll: enough to reach the end of the list.
const int kBenchScrollFrames = bench::fullOrSmoke(1500, 200);

double benchPeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One turn of the loop as the application's own would run it. Outside a running loop, objects
// released by code the bench calls directly (the list's rows that scroll out) wait for their
// deletion forever unless it is asked for, as QTest::qWait does.
void benchTurn(int ms) {
  QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool benchUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) benchTurn(5);
  return done();
}

void benchPump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) benchTurn(5);
}

QString benchIdToken(fake_cloud::FakeCloud& cloud) {
  QNetworkAccessManager network;
  QNetworkRequest request(
      QUrl(cloud.baseUrl().toString() +
           QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=fake-api-key")));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  const nlohmann::ordered_json body = {{"token", cloud.customToken().toStdString()}, {"returnSecureToken", true}};
  std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray::fromStdString(body.dump())));
  benchUntil([&] { return reply->isFinished(); }, 5000);
  const auto json = nlohmann::ordered_json::parse(reply->readAll().toStdString(), nullptr, false);
  return json.is_object() ? QString::fromStdString(json.value("idToken", std::string())) : QString();
}

// Frame times of the view while `step` moves it, one frame per step.
std::vector<double> benchFrames(QQuickView& view, int steps, const std::function<void(int)>& step) {
  std::vector<double> frames;
  bool swapped = false;
  auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { swapped = true; });
  for (int i = 0; i < steps; ++i) {
    swapped = false;
    QElapsedTimer t;
    t.start();
    step(i);
    view.update();
    while (!swapped && t.elapsed() < 1000) benchTurn(1);
    frames.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
  }
  QObject::disconnect(connection);
  return frames;
}

double benchP95(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(0.95 * static_cast<double>(v.size())))];
}

void BM_ScenesListScroll(benchmark::State& state) {
  fake_cloud::FakeCloudOptions options;
  options.heartbeatIntervalMs = 0;
  fake_cloud::FakeCloud cloud(options);
  QString error;
  if (!cloud.start(&error)) {
    state.SkipWithError(error.toStdString().c_str());
    return;
  }
  cloud.control(QStringLiteral("scenes/seed"), {{"count", kBenchScenes}, {"workspace_id", kBenchWorkspace}});
  const QString token = benchIdToken(cloud);

  // The floor: a bare window of the same size, drawn as many times.
  double bareRss = 0;
  {
    QQuickView bare;
    bare.resize(1152, 720);
    bare.show();
    benchFrames(bare, 60, [](int) {});
    bareRss = benchPeakRssMb();
  }

  for (auto _ : state) {
    QTemporaryDir dir;
    auto auth = std::make_shared<fakes::ScriptedAuthCell>();
    auth->set(AuthState::loggedIn(test::fakeUser(cloud.accountFirebaseUid(), false, token)));
    state::Container c(
        {state::overrideWithValue(platformDirectoriesProvider,
                                  std::shared_ptr<const PlatformDirectories>(
                                      std::make_shared<RootedPlatformDirectories>(dir.filePath("home")))),
         state::overrideWithValue(serviceConfigProvider, fakes::servicesWithGraphqlAt(cloud.baseUrl())),
         state::overrideWithValue(restIdTokenSourceProvider,
                                  std::shared_ptr<IdTokenSource>(std::make_shared<fakes::FixedTokenSource>(token))),
         state::overrideWithValue(localDatabaseDirectoryProvider, dir.path()),
         state::overrideWithValue(
             preferencesProvider,
             std::shared_ptr<PreferencesStore>(std::make_shared<QtPreferencesStore>(dir.filePath("prefs.ini")))),
         fakes::scriptedAuth(auth)});
    WorkspaceBase workspace;
    workspace.id = kBenchWorkspace;
    c.notifier(workspaceSelectorProvider).select(workspace);

    QQuickView view;
    EngineContainer::attach(*view.engine(), c);
    prepareEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    setViewRoot(view, "Vorlane.ScenesTab", "ScenesTabRoot");
    view.resize(1152, 720);
    view.show();
    auto* model = qobject_cast<ScenesListModel*>(view.rootObject()->property("model").value<QObject*>());
    auto* list = view.rootObject()->findChild<QQuickItem*>("feedList");
    benchUntil([&] { return model->feed()->rowCount() > 0; }, 10000);
    list = view.rootObject()->findChild<QQuickItem*>("feedList");
    if (!list) {
      state.SkipWithError("no list");
      return;
    }
    const double firstPageRss = benchPeakRssMb();
    // Down the list at 40 px a frame; pages keep arriving as the end nears.
    std::vector<double> frames = benchFrames(view, kBenchScrollFrames, [&](int) {
      const double y = list->property("contentY").toDouble() + 40;
      const double max = list->property("contentHeight").toDouble() - list->height();
      list->setProperty("contentY", std::min(y, std::max(0.0, max)));
    });
    benchPump(200);
    state.counters["frame_p95_ms"] = benchP95(frames);
    state.counters["rows"] = model->feed()->rowCount();
    state.counters["rss_ratio"] = benchPeakRssMb() / std::max(1.0, bareRss);
    state.counters["bare_rss_MB"] = bareRss;
    // How much of the peak the screen takes before any scrolling.
    state.counters["first_page_rss_ratio"] = firstPageRss / std::max(1.0, bareRss);
  }
}

BENCHMARK(BM_ScenesListScroll)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
