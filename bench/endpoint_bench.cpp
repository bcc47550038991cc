// The add-on endpoint under a bounded loopback load: 8 add-ons beating on keep-alive connections,
// each sending its next heartbeat once the last is answered, against a bare QHttpServer that
// answers every request with a fixed JSON, in one run. Counters: `ratio`, our throughput over
// the bare server's (goal >= 0.5), and `p99_ms`, our 99th percentile latency (goal <= 5), with the bare
// server's beside it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/platform_directories.h"
#include "app/platform/preferences_store.h"
#include "app/state/await_async.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/http_connection/plugin_controller.h"
#include "app/state/platform/platform_directories_provider.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/state/version/version_controller.h"
#include "app/storage/cache_database/local_cache_database.h"

namespace {

using namespace vorlane;

constexpr int kClients = 8;
constexpr int kBeatsPerClient = 250;

bool endpointBenchPump(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

QByteArray endpointBenchRequest(quint16 port, const std::string& json) {
  return "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nContent-Type: application/json\r\nContent-Length: " +
         QByteArray::number(static_cast<qsizetype>(json.size())) + "\r\n\r\n" + QByteArray::fromStdString(json);
}

// One add-on: sends, waits for the whole reply, sends the next.
struct BeatingClient {
  QTcpSocket socket;
  QByteArray request;
  QByteArray got;
  int left = 0;
  QElapsedTimer sent;
  std::vector<double>* latencies = nullptr;

  void next() {
    if (left-- <= 0) return;
    sent.start();
    socket.write(request);
  }
  void onData() {
    got += socket.readAll();
    for (;;) {
      const qsizetype end = got.indexOf("\r\n\r\n");
      if (end < 0) return;
      const qsizetype at = got.toLower().indexOf("content-length:");
      if (at < 0 || at > end) return;
      const qsizetype eol = got.indexOf("\r\n", at);
      const qsizetype length = got.mid(at + 15, eol - at - 15).trimmed().toLongLong();
      if (got.size() < end + 4 + length) return;
      got.remove(0, end + 4 + length);
      latencies->push_back(static_cast<double>(sent.nsecsElapsed()) / 1e6);
      next();
    }
  }
};

struct LoadResult {
  double seconds = 0;
  std::vector<double> latencies;
  int answered() const { return static_cast<int>(latencies.size()); }
};

LoadResult endpointBenchLoad(quint16 port, const std::vector<QByteArray>& requests) {
  LoadResult out;
  std::vector<std::unique_ptr<BeatingClient>> clients;
  for (const QByteArray& r : requests) {
    auto c = std::make_unique<BeatingClient>();
    c->request = r;
    c->left = kBeatsPerClient;
    c->latencies = &out.latencies;
    QObject::connect(&c->socket, &QTcpSocket::readyRead, [raw = c.get()] { raw->onData(); });
    c->socket.connectToHost(QHostAddress::LocalHost, port);
    clients.push_back(std::move(c));
  }
  endpointBenchPump([&] {
    return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->socket.state() == QAbstractSocket::ConnectedState; });
  }, 5000);
  QElapsedTimer wall;
  wall.start();
  for (auto& c : clients) c->next();
  endpointBenchPump([&] { return out.answered() == kClients * kBeatsPerClient; }, 60000);
  out.seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
  return out;
}

// Our endpoint in a container of its own, with 8 add-ons connected to one composable.
struct OurEndpoint {
  QTemporaryDir home;
  std::unique_ptr<state::Container> c;
  state::Subscription keep;

  OurEndpoint() {
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(platformDirectoriesProvider,
                                 std::shared_ptr<const PlatformDirectories>(std::make_shared<RootedPlatformDirectories>(home.path()))),
        state::overrideWithValue(preferencesProvider,
                                 std::shared_ptr<PreferencesStore>(std::make_shared<QtPreferencesStore>(home.filePath("prefs.ini")))),
        state::overrideWithValue(packagenInfoStateProvider, PackageInfo{"Vorlane Hub", "1.4.0", "57"})});
    keep = c->listen(pluginControllerProvider, [](const PluginState&, const PluginState&) {});
    endpointBenchPump([this] { return c->read(pluginControllerProvider).initialisedOrNull() != nullptr; }, 5000);
    std::shared_ptr<LocalCacheDatabase> db;
    auto open = [](state::Container& container, std::shared_ptr<LocalCacheDatabase>& into) -> QCoro::Task<> {
      into = co_await state::awaitData(container, cacheDatabaseProvider);
    };
    auto task = open(*c, db);
    endpointBenchPump([&] { return db != nullptr; }, 5000);
    db->writeTxn([&] { db->composableWrappers().put({.id = 301, .uid = "c_bench", .name = "Bench", .data = "{}"}); });
  }
  quint16 port() const { return static_cast<quint16>(c->read(pluginControllerProvider).initialisedOrNull()->appPort); }
};

void BM_EndpointHeartbeats(benchmark::State& state) {
  OurEndpoint ours;
  QHttpServer bare;
  bare.route("/", [](const QHttpServerRequest&) {
    return QJsonObject{{"event", QJsonObject{{"data", QJsonObject{{"message", ":heartbeat:"}}}, {"key", "heartbeat_response"}}},
                       {"jdi_key", "ConnectionJdi"}};
  });
  const quint16 barePort = bare.listen(QHostAddress::LocalHost, 0);

  std::vector<QByteArray> ourBeats;
  std::vector<QByteArray> bareBeats;
  for (int i = 0; i < kClients; ++i) {
    const std::string id = "bench-" + std::to_string(i);
    const std::string connect = R"({"event":{"data":{"software_platform":{},"composable_uid":"c_bench","connection_id":")" + id +
                                R"(","plugin_port":)" + std::to_string(20000 + i) + R"(},"key":"connection_request"},"jdi_key":"ConnectionJdi"})";
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, ours.port());
    endpointBenchPump([&] { return s.state() == QAbstractSocket::ConnectedState; }, 5000);
    s.write(endpointBenchRequest(ours.port(), connect));
    QByteArray got;
    endpointBenchPump([&] { got += s.readAll(); return got.contains("connection_response"); }, 5000);
    const std::string beat = R"({"event":{"data":{"connection_id":")" + id + R"("},"key":"heartbeat_request"},"jdi_key":"ConnectionJdi"})";
    ourBeats.push_back(endpointBenchRequest(ours.port(), beat));
    bareBeats.push_back(endpointBenchRequest(barePort, beat));
  }

  auto p99Of = [](std::vector<double> latencies) {
    std::sort(latencies.begin(), latencies.end());
    return latencies[static_cast<std::size_t>(0.99 * static_cast<double>(latencies.size() - 1))];
  };
  double ourRate = 0, bareRate = 0, p99 = 0, bareP99 = 0;
  for (auto _ : state) {
    const LoadResult o = endpointBenchLoad(ours.port(), ourBeats);
    const LoadResult b = endpointBenchLoad(barePort, bareBeats);
    if (o.answered() != kClients * kBeatsPerClient || b.answered() != kClients * kBeatsPerClient) {
      state.SkipWithError("not every heartbeat was answered");
      return;
    }
    ourRate = o.answered() / o.seconds;
    bareRate = b.answered() / b.seconds;
    p99 = p99Of(o.latencies);
    bareP99 = p99Of(b.latencies);
  }
  state.counters["ratio"] = ourRate / bareRate;
  state.counters["p99_ms"] = p99;
  state.counters["ours_per_s"] = ourRate;
  state.counters["bare_per_s"] = bareRate;
  state.counters["bare_p99_ms"] = bareP99;
}
BENCHMARK(BM_EndpointHeartbeats)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
