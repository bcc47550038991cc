// The add-on endpoint under a bounded loopback load: 8 add-ons beating on keep-alive connections,
// each sending its next heartbeat once the last is answered, against a bare QHttpServer that
// answers every request with a fixed JSON, in one run. Counters: `ratio`, our throughput over
// the bare server's (goal >= 0.5), and `p99_ms`, our 99th percentile latency (goal <= 5), with the bare
// server's beside it. The second run beats while a ninth add-on, on a thread of its own as Blender
// is a program of its own, asks for a 200-take feed again and again: `p99_ms` over the heartbeats
// of every round (goal <= 5) and `feed_median_ms` over every feed answered (goal <= 30). The
// third beats, as add-ons do, one new connection a heartbeat, under a desktop's limit of 1,024
// descriptors, while another process holds 1,043 half-sent requests and four connections each
// send a header of 64 MiB: `answered` and `failed` (no answer within 1 s) heartbeats, `p99_ms`
// over those answered, and the resident memory before the flood and at its peak (`rss_mb`,
// `rss_peak_mb`); beside them a ninth add-on beats on one kept-alive connection (`kept_answered`,
// `kept_failed`, `kept_p99_ms`: goal 0 failed, p99 <= 5). The same runs again under the other
// floods of endpoint_flood (the argument: 1 slow heads, 2 slow bodies, 3 connection churn, 4
// pipelined requests, 5 pipelined requests whose answers are never read), 300 connections each.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/data_models/composables/dep_helpers.h"
#include "app/platform/platform_directories.h"
#include "app/platform/preferences_store.h"
#include "app/state/asset_unpacker/asset_unpacker_controller.h"
#include "app/state/await_async.h"
#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/http_connection/plugin_controller.h"
#include "app/state/platform/platform_directories_provider.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/state/version/version_controller.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/clock.h"
#include "bench/support/bench_smoke.h"
#include "tools/fake_cloud/fake_cloud.h"
#include "tools/fake_cloud/take_seed.h"

namespace {

using namespace vorlane;

constexpr int kClients = 8;
const int kBeatsPerClient = bench::fullOrSmoke(250, 20);
const int kRounds = bench::fullOrSmoke(3, 1);
// Enough beats that a round sees some fifty feeds.
const int kBeatsPerClientWhileFeeding = bench::fullOrSmoke(2000, 20);

bool endpointBenchPump(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

QByteArray endpointBenchRequest(quint16 port, const std::string& json) {
  return "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
         "\r\nContent-Type: application/json\r\nContent-Length: " +
         QByteArray::number(static_cast<qsizetype>(json.size())) + "\r\n\r\n" + QByteArray::fromStdString(json);
}

// Connects add-on `id` for `scene` on the endpoint at `port` as an add-on does, once; the body of
// its heartbeat.
std::string connectBenchAddOn(quint16 port, const std::string& id, const std::string& scene, int pluginPort) {
  const std::string connect = R"({"event":{"data":{"software_platform":{},"composable_uid":")" + scene +
                              R"(","connection_id":")" + id + R"(","plugin_port":)" + std::to_string(pluginPort) +
                              R"(},"key":"connection_request"},"jdi_key":"ConnectionJdi"})";
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  endpointBenchPump([&] { return s.state() == QAbstractSocket::ConnectedState; }, 5000);
  s.write(endpointBenchRequest(port, connect));
  QByteArray got;
  endpointBenchPump(
      [&] {
        got += s.readAll();
        return got.contains("connection_response");
      },
      5000);
  return R"({"event":{"data":{"connection_id":")" + id + R"("},"key":"heartbeat_request"},"jdi_key":"ConnectionJdi"})";
}

// The length of the first whole reply in `got`, head and body; 0 while it is not all there.
qsizetype endpointBenchReplyLength(const QByteArray& got) {
  const qsizetype end = got.indexOf("\r\n\r\n");
  if (end < 0) return 0;
  const QByteArray head = got.left(end).toLower();
  const qsizetype at = head.indexOf("content-length:");
  if (at < 0) return 0;
  const qsizetype eol = head.indexOf("\r\n", at);
  const qsizetype length = head.mid(at + 15, eol < 0 ? -1 : eol - at - 15).trimmed().toLongLong();
  return got.size() < end + 4 + length ? 0 : end + 4 + length;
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
    while (const qsizetype length = endpointBenchReplyLength(got)) {
      got.remove(0, length);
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

LoadResult endpointBenchLoad(quint16 port, const std::vector<QByteArray>& requests,
                             int beatsPerClient = kBeatsPerClient) {
  LoadResult out;
  std::vector<std::unique_ptr<BeatingClient>> clients;
  for (const QByteArray& r : requests) {
    auto c = std::make_unique<BeatingClient>();
    c->request = r;
    c->left = beatsPerClient;
    c->latencies = &out.latencies;
    QObject::connect(&c->socket, &QTcpSocket::readyRead, [raw = c.get()] { raw->onData(); });
    c->socket.connectToHost(QHostAddress::LocalHost, port);
    clients.push_back(std::move(c));
  }
  endpointBenchPump(
      [&] {
        return std::all_of(clients.begin(), clients.end(),
                           [](const auto& c) { return c->socket.state() == QAbstractSocket::ConnectedState; });
      },
      5000);
  QElapsedTimer wall;
  wall.start();
  for (auto& c : clients) c->next();
  endpointBenchPump([&] { return out.answered() == kClients * beatsPerClient; }, 120000);
  out.seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
  return out;
}

QCoro::Task<> endpointBenchOpenInto(state::Container* container, std::shared_ptr<LocalCacheDatabase>* into) {
  *into = co_await state::awaitData(*container, cacheDatabaseProvider);
}

std::shared_ptr<LocalCacheDatabase> endpointBenchOpen(state::Container& c) {
  std::shared_ptr<LocalCacheDatabase> db;
  auto task = endpointBenchOpenInto(&c, &db);
  endpointBenchPump([&] { return db != nullptr; }, 5000);
  return db;
}

// Our endpoint in a container of its own, with 8 add-ons connected to one composable.
struct OurEndpoint {
  QTemporaryDir home;
  std::unique_ptr<state::Container> c;
  state::Subscription keep;

  explicit OurEndpoint(std::vector<state::Override> extra = {}) {
    std::vector<state::Override> overrides{
        state::overrideWithValue(
            platformDirectoriesProvider,
            std::shared_ptr<const PlatformDirectories>(std::make_shared<RootedPlatformDirectories>(home.path()))),
        state::overrideWithValue(
            preferencesProvider,
            std::shared_ptr<PreferencesStore>(std::make_shared<QtPreferencesStore>(home.filePath("prefs.ini")))),
        state::overrideWithValue(packagenInfoStateProvider, PackageInfo{"Vorlane Hub", "1.4.0", "57"})};
    for (state::Override& o : extra) overrides.push_back(std::move(o));
    c = std::make_unique<state::Container>(std::move(overrides));
    keep = c->listen(pluginControllerProvider, [](const PluginState&, const PluginState&) {});
    endpointBenchPump([this] { return c->read(pluginControllerProvider).initialisedOrNull() != nullptr; }, 5000);
    db = endpointBenchOpen(*c);
    db->writeTxn([&] { db->composableWrappers().put({.id = 301, .uid = "c_bench", .name = "Bench", .data = "{}"}); });
  }
  std::shared_ptr<LocalCacheDatabase> db;
  quint16 port() const { return static_cast<quint16>(c->read(pluginControllerProvider).initialisedOrNull()->appPort); }
};

void BM_EndpointHeartbeats(benchmark::State& state) {
  OurEndpoint ours;
  QHttpServer bare;
  bare.route("/", [](const QHttpServerRequest&) {
    return QJsonObject{
        {"event", QJsonObject{{"data", QJsonObject{{"message", ":heartbeat:"}}}, {"key", "heartbeat_response"}}},
        {"jdi_key", "ConnectionJdi"}};
  });
  const quint16 barePort = bare.listen(QHostAddress::LocalHost, 0);

  std::vector<QByteArray> ourBeats;
  std::vector<QByteArray> bareBeats;
  for (int i = 0; i < kClients; ++i) {
    const std::string beat = connectBenchAddOn(ours.port(), "bench-" + std::to_string(i), "c_bench", 20000 + i);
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
BENCHMARK(BM_EndpointHeartbeats)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

Json endpointBenchSeedRecord(const char* file, std::int64_t id) {
  QFile f(QDir(fake_cloud::FakeCloud::defaultDataDir()).filePath(QString::fromLatin1(file)));
  f.open(QIODevice::ReadOnly);
  for (const Json& record : Json::parse(f.readAll().toStdString())) {
    if (record["id"] == id) return record;
  }
  return nullptr;
}

const int kFeedTakes = bench::fullOrSmoke(200, 20);

// The ninth add-on: on a thread of its own, one feed after another on one keep-alive connection
// until it is told to stop; the feed in flight is still read to its end.
class FeedingAddon {
 public:
  FeedingAddon(quint16 port, QByteArray request) : port_(port), request_(std::move(request)) {}
  ~FeedingAddon() { stop(); }

  void start() {
    stopping_ = false;
    done_ = false;
    thread_.reset(QThread::create([this] { run(); }));
    thread_->start();
  }
  // The main thread serves the endpoint: it goes on serving until the last feed is answered.
  void stop() {
    if (!thread_) return;
    stopping_ = true;
    endpointBenchPump([this] { return done_.load(); }, 60000);
    thread_->wait();
    thread_.reset();
  }
  // Of the feeds since the last start; read once stopped.
  const std::vector<double>& latencies() const { return latencies_; }
  bool failed() const { return failed_; }

 private:
  void run() {
    latencies_.clear();
    failed_ = false;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port_);
    if (!socket.waitForConnected(5000)) failed_ = true;
    QByteArray got;
    // At least one feed, however soon the stop comes: on a busy machine the heartbeats can all be
    // answered before this thread has sent its first request.
    while (!failed_ && (!stopping_ || latencies_.empty())) {
      QElapsedTimer sent;
      sent.start();
      socket.write(request_);
      qsizetype length = 0;
      while (!(length = endpointBenchReplyLength(got))) {
        if (!socket.waitForReadyRead(30000)) {
          failed_ = true;
          break;
        }
        got += socket.readAll();
      }
      if (failed_) break;
      got.remove(0, length);
      latencies_.push_back(static_cast<double>(sent.nsecsElapsed()) / 1e6);
    }
    done_ = true;
  }

  quint16 port_;
  QByteArray request_;
  std::unique_ptr<QThread> thread_;
  std::atomic<bool> stopping_ = false;
  std::atomic<bool> done_ = false;
  std::vector<double> latencies_;
  bool failed_ = false;
};

// The endpoint of a scene with 200 downloaded takes (the seeded still take's files, shared).
struct TakeFeedEndpoint {
  QTemporaryDir files;
  QString deps = files.filePath("deps") + "/";
  std::unique_ptr<OurEndpoint> ours;
  bool ready = false;

  TakeFeedEndpoint() {
    QDir().mkpath(deps);
    ours =
        std::make_unique<OurEndpoint>(std::vector<state::Override>{state::overrideWithValue(depsPathProvider, deps)});
    state::Container& c = *ours->c;
    LocalCacheDatabase& db = *ours->db;
    const Json scene = endpointBenchSeedRecord("composables.json", 301);
    const Json version = endpointBenchSeedRecord("composable_versions.json", 3101);
    if (scene.is_null() || version.is_null()) return;
    const Instant now = SystemClock().now();
    ComposableStateController::writeToCache(Composable::fromJson(scene), db, std::nullopt, &scene, now);
    ComposableVersionStateController::writeToCache(ComposableVersion::fromJson(version), db, std::nullopt, &version,
                                                   now);
    const fake_cloud::TakeSeed seed = fake_cloud::TakeSeed::fromDefaultData();
    const Json still = *seed.take(fake_cloud::TakeSeed::kStillTakeId);
    db.writeTxn([&] {
      for (int i = 0; i < kFeedTakes; ++i) {
        Json json = still;
        json["id"] = 20000 + i;
        json["uid"] = "tk_bench_" + std::to_string(i);
        json["sequence_number"] = kFeedTakes - i;
        db.takeWrappers().put(TakeWrapper::of(Take::fromJson(json), json.dump()));
      }
    });
    const Take take = Take::fromJson(still);
    for (const fake_cloud::TakeSeedFile& file : seed.filesOf(fake_cloud::TakeSeed::kStillTakeId)) {
      for (const FileDownloadRequest& r : DepHelpers::getTakeDeps(take, deps)) {
        if (r.checksum != file.checksum) continue;
        QFile out(DepHelpers::depPath(r, deps));
        out.open(QIODevice::WriteOnly);
        out.write(file.bytes);
      }
    }
    for (const FileDownloadRequest& r : DepHelpers::getTakeCvDeps(ComposableVersion::fromJson(version))) {
      QFile out(DepHelpers::depPath(r, deps));
      out.open(QIODevice::WriteOnly);
      out.write("hdr");
    }
    ready = endpointBenchPump([&] { return c.read(assetUnpackerProvider).is<AssetUnpackerStateUnpacked>(); }, 10000);
  }
};

void BM_EndpointHeartbeatsWhileTakeFeedsAreBuilt(benchmark::State& state) {
  TakeFeedEndpoint feed;
  if (!feed.ready) {
    state.SkipWithError("the take feed's scene could not be set up");
    return;
  }
  OurEndpoint& ours = *feed.ours;
  const std::string feedJson =
      R"({"event":{"data":{"composable_uid":"c_courtyard_dusk","composable_version_uid":"cv_3101","blend_file_path":"/nowhere/scene.blend"},"key":"take_feed_request"},"jdi_key":"TakeJdi"})";
  std::vector<QByteArray> beats;
  for (int i = 0; i < kClients; ++i) {
    beats.push_back(endpointBenchRequest(
        ours.port(), connectBenchAddOn(ours.port(), "bench-" + std::to_string(i), "c_courtyard_dusk", 20000 + i)));
  }

  const QByteArray feedRequest = endpointBenchRequest(ours.port(), feedJson);
  // One whole feed first: it answers every take.
  {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, ours.port());
    endpointBenchPump([&] { return s.state() == QAbstractSocket::ConnectedState; }, 5000);
    s.write(feedRequest);
    QByteArray got;
    endpointBenchPump(
        [&] {
          got += s.readAll();
          return got.endsWith("\"jdi_key\":\"TakeJdi\"}");
        },
        30000);
    if (got.count("\"uid\":\"tk_bench_") != kFeedTakes) {
      state.SkipWithError(("the take feed did not answer every take: " + got.left(400)).constData());
      return;
    }
  }

  FeedingAddon feeder(ours.port(), feedRequest);
  std::vector<double> beatLatencies;
  std::vector<double> feedLatencies;
  double seconds = 0;
  for (auto _ : state) {
    feeder.start();
    const LoadResult o = endpointBenchLoad(ours.port(), beats, kBeatsPerClientWhileFeeding);
    feeder.stop();
    if (o.answered() != kClients * kBeatsPerClientWhileFeeding || feeder.failed() || feeder.latencies().empty()) {
      state.SkipWithError("not every heartbeat or no feed was answered");
      return;
    }
    beatLatencies.insert(beatLatencies.end(), o.latencies.begin(), o.latencies.end());
    feedLatencies.insert(feedLatencies.end(), feeder.latencies().begin(), feeder.latencies().end());
    seconds += o.seconds;
  }
  std::sort(beatLatencies.begin(), beatLatencies.end());
  std::sort(feedLatencies.begin(), feedLatencies.end());
  state.counters["p99_ms"] =
      beatLatencies[static_cast<std::size_t>(0.99 * static_cast<double>(beatLatencies.size() - 1))];
  state.counters["ours_per_s"] = static_cast<double>(beatLatencies.size()) / seconds;
  state.counters["feed_median_ms"] = feedLatencies[feedLatencies.size() / 2];
  state.counters["feed_max_ms"] = feedLatencies.back();
  state.counters["feeds"] = static_cast<double>(feedLatencies.size());
  state.counters["takes_per_feed"] = kFeedTakes;
}
BENCHMARK(BM_EndpointHeartbeatsWhileTakeFeedsAreBuilt)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

// The resident memory of this process, in MiB.
double endpointBenchRssMib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

// An add-on as add-ons beat: a new connection for each heartbeat. A beat not answered within 1 s
// counts as failed, and the next one starts.
struct FreshConnectionBeater {
  quint16 port = 0;
  QByteArray request;
  std::unique_ptr<QTcpSocket> socket;
  QByteArray got;
  QElapsedTimer sent;
  std::vector<double>* latencies = nullptr;
  int* failed = nullptr;
  bool done = false;
  QObject context;  // of the queued next beat, which goes with the beater

  void next() {
    socket = std::make_unique<QTcpSocket>();
    got.clear();
    done = false;
    QObject::connect(socket.get(), &QTcpSocket::connected, [this] { socket->write(request); });
    QObject::connect(socket.get(), &QTcpSocket::readyRead, [this] {
      got += socket->readAll();
      if (done || endpointBenchReplyLength(got) == 0) return;
      done = true;
      if (got.startsWith("HTTP/1.1 200") && got.contains("heartbeat_response")) {
        latencies->push_back(static_cast<double>(sent.nsecsElapsed()) / 1e6);
      } else {
        ++*failed;
      }
      // Started from the loop: the socket is still emitting. A beat still queued when the
      // beaters go goes with them.
      QTimer::singleShot(0, &context, [this] { next(); });
    });
    sent.start();
    socket->connectToHost(QHostAddress::LocalHost, port);
  }
  // Gives up on a beat that has had its second.
  void check() {
    if (socket && !done && sent.elapsed() > 1000) {
      ++*failed;
      socket->abort();
      next();
    }
  }
};

// An add-on that makes its handshake on one kept-alive connection and beats on it, the next beat
// once the last is answered. A beat not answered within 1 s, or a connection closed under it,
// counts as failed.
struct KeptAliveBeater {
  quint16 port = 0;
  QByteArray hello;
  QByteArray request;
  QTcpSocket socket;
  QByteArray got;
  QElapsedTimer sent;
  std::vector<double> latencies;
  int failed = 0;
  bool waiting = false;
  QObject context;

  void start() {
    QObject::connect(&socket, &QTcpSocket::readyRead, &context, [this] {
      got += socket.readAll();
      while (waiting && endpointBenchReplyLength(got) > 0) {
        const qsizetype length = endpointBenchReplyLength(got);
        const bool ok = got.startsWith("HTTP/1.1 200") && got.left(length).contains("heartbeat_response");
        got.remove(0, length);
        waiting = false;
        if (ok) latencies.push_back(static_cast<double>(sent.nsecsElapsed()) / 1e6);
        else ++failed;
        QTimer::singleShot(0, &context, [this] { beat(); });
      }
    });
    connectAgain();
  }
  void connectAgain() {
    socket.abort();
    got.clear();
    socket.connectToHost(QHostAddress::LocalHost, port);
    endpointBenchPump([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 1000);
    socket.write(hello);
    endpointBenchPump([&] { return got.contains("connection_response"); }, 1000);
    got.clear();
    beat();
  }
  void beat() {
    waiting = true;
    sent.start();
    socket.write(request);
  }
  void check() {
    if (waiting && (sent.elapsed() > 1000 || socket.state() != QAbstractSocket::ConnectedState)) {
      ++failed;
      waiting = false;
      connectAgain();
    }
  }
};

double endpointBenchP99(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(0.99 * static_cast<double>(v.size() - 1))];
}

const int kFloodSeconds = bench::fullOrSmoke(10, 2);
const int kFloodHeld = bench::fullOrSmoke(1043, 60);
const int kFloodHeadMib = bench::fullOrSmoke(64, 2);

// The floods, by the kind endpoint_flood is given; the first is its own: held half-sent heads and
// four long ones.
const char* const kFloodKinds[] = {"", "slow-heads", "slow-bodies", "churn", "pipelined", "unread"};

void BM_EndpointHeartbeatsUnderFlood(benchmark::State& state) {
  const QString kind = QString::fromLatin1(kFloodKinds[state.range(0)]);
  const int held = kind.isEmpty() ? kFloodHeld : bench::fullOrSmoke(300, 20);
  rlimit before{};
  getrlimit(RLIMIT_NOFILE, &before);
  rlimit desktop = before;
  desktop.rlim_cur = std::min<rlim_t>(before.rlim_cur, 1024);
  setrlimit(RLIMIT_NOFILE, &desktop);
  struct Restore {
    rlimit limit;
    ~Restore() { setrlimit(RLIMIT_NOFILE, &limit); }
  } restore{before};

  OurEndpoint ours;
  std::vector<QByteArray> beats;
  for (int i = 0; i < kClients; ++i) {
    beats.push_back(endpointBenchRequest(
        ours.port(), connectBenchAddOn(ours.port(), "flood-" + std::to_string(i), "c_bench", 20000 + i)));
  }

  const QByteArray keptBeat =
      endpointBenchRequest(ours.port(), connectBenchAddOn(ours.port(), "flood-kept", "c_bench", 20100));
  const QByteArray keptHello = endpointBenchRequest(
      ours.port(),
      R"({"event":{"data":{"software_platform":{},"composable_uid":"c_bench","connection_id":"flood-kept",)"
      R"("plugin_port":20100},"key":"connection_request"},"jdi_key":"ConnectionJdi"})");
  KeptAliveBeater kept;
  std::vector<double> latencies;
  int failed = 0;
  double rssBefore = 0, rssPeak = 0;
  QByteArray floodEnd;
  for (auto _ : state) {
    rssBefore = endpointBenchRssMib();
    rssPeak = rssBefore;
    QProcess flood;
    flood.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QString::number(ours.port()), QString::number(held), QStringLiteral("4"),
                          QString::number(kFloodHeadMib)};
    if (!kind.isEmpty()) arguments << kind;
    flood.start(QStringLiteral(VORLANE_ENDPOINT_FLOOD), arguments);
    QByteArray out;
    if (!endpointBenchPump(
            [&] {
              out += flood.readAllStandardOutput();
              return out.contains("flooding");
            },
            10000)) {
      state.SkipWithError("the flood did not start");
      return;
    }
    kept.port = ours.port();
    kept.hello = keptHello;
    kept.request = keptBeat;
    kept.start();
    std::vector<std::unique_ptr<FreshConnectionBeater>> beaters;
    for (const QByteArray& b : beats) {
      auto c = std::make_unique<FreshConnectionBeater>();
      c->port = ours.port();
      c->request = b;
      c->latencies = &latencies;
      c->failed = &failed;
      c->next();
      beaters.push_back(std::move(c));
    }
    QElapsedTimer wall;
    wall.start();
    QElapsedTimer sample;
    sample.start();
    endpointBenchPump(
        [&] {
          if (sample.elapsed() >= 100) {
            rssPeak = std::max(rssPeak, endpointBenchRssMib());
            for (auto& c : beaters) c->check();
            kept.check();
            sample.restart();
          }
          return wall.elapsed() >= kFloodSeconds * 1000;
        },
        kFloodSeconds * 1000 + 1000);
    beaters.clear();
    flood.closeWriteChannel();
    endpointBenchPump([&] { return flood.state() == QProcess::NotRunning; }, 30000);
    floodEnd = flood.readAllStandardOutput().trimmed();
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["answered"] = static_cast<double>(latencies.size());
  state.counters["failed"] = failed;
  state.counters["p99_ms"] =
      latencies.empty() ? -1 : latencies[static_cast<std::size_t>(0.99 * static_cast<double>(latencies.size() - 1))];
  state.counters["median_ms"] = latencies.empty() ? -1 : latencies[latencies.size() / 2];
  state.counters["kept_answered"] = static_cast<double>(kept.latencies.size());
  state.counters["kept_failed"] = kept.failed;
  state.counters["kept_p99_ms"] = endpointBenchP99(kept.latencies);
  state.counters["rss_mb"] = rssBefore;
  state.counters["rss_peak_mb"] = rssPeak;
  state.SetLabel(floodEnd.toStdString());
}
BENCHMARK(BM_EndpointHeartbeatsUnderFlood)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
