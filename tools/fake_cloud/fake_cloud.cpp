#include "tools/fake_cloud/fake_cloud.h"
#include "tools/fake_cloud/scene_feed_service.h"

#include "tools/fake_cloud/accounts.h"
#include "tools/fake_cloud/addon_service.h"
#include "tools/fake_cloud/asset_seed_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <utility>

#include "tools/fake_cloud/auth_service.h"
#include "tools/fake_cloud/backend_errors.h"
#include "tools/fake_cloud/blender_scene_service.h"
#include "tools/fake_cloud/checkout_completion.h"
#include "tools/fake_cloud/checkout_service.h"
#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/composable_service.h"
#include "tools/fake_cloud/event_gateway.h"
#include "tools/fake_cloud/gateway_control.h"
#include "tools/fake_cloud/graphql_service.h"
#include "tools/fake_cloud/http_server.h"
#include "tools/fake_cloud/job_status_control.h"
#include "tools/fake_cloud/jobs_service.h"
#include "tools/fake_cloud/render_jobs.h"
#include "tools/fake_cloud/render_media.h"
#include "tools/fake_cloud/render_seed.h"
#include "tools/fake_cloud/rest_service.h"
#include "tools/fake_cloud/state_file.h"
#include "tools/fake_cloud/storage_service.h"
#include "tools/fake_cloud/take_seed.h"
#include "tools/fake_cloud/version_builds.h"
#include "tools/fake_cloud/version_service.h"

namespace vorlane::fake_cloud {

namespace {

constexpr const char* kControlPrefix = "/_control/v1/";
// serviceEnvironment() puts this key into the DSN it hands out and crashReport() compares against
// it, so both must use the same constant.
constexpr const char* kCrashDsnKey = "0123456789abcdef0123456789abcdef";

// The version lands in element text and in the enclosure's url attribute, so it is escaped once up
// front, quotes included. Version "2.1.0" gives an address ending in /macos/VorlaneHub-2.1.0.zip.
// A missing member becomes empty text.
QByteArray appcastXml(const Json& appcast, const QString& base) {
  const QByteArray version =
      QString::fromStdString(appcast.value("build_version", std::string())).toHtmlEscaped().toUtf8();
  const QByteArray build =
      QString::fromStdString(appcast.value("build_number", std::string())).toHtmlEscaped().toUtf8();
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
         "  <channel>\n    <title>Vorlane Hub</title>\n    <item>\n      <title>Version " +
         version +
         "</title>\n"
         "      <sparkle:version>" +
         build +
         "</sparkle:version>\n"
         "      <sparkle:shortVersionString>" +
         version +
         "</sparkle:shortVersionString>\n"
         "      <enclosure url=\"" +
         base.toUtf8() + "/macos/VorlaneHub-" + version +
         ".zip\" length=\"0\" type=\"application/octet-stream\"/>\n"
         "    </item>\n  </channel>\n</rss>\n";
}

// A received body as the request report shows it: its JSON, else its text; bytes that are no
// UTF-8 (an upload's file) as their size and Base64 MD5, since a JSON answer cannot hold them.
Json reportedBody(const QByteArray& body) {
  // Empty input is no valid JSON, so it is sorted out first and reported as null instead of as an
  // empty text.
  if (body.isEmpty()) return Json();
  // With `false` a failed parse gives a discarded value instead of throwing. A plain body such as
  // 42 is valid JSON and is reported as a number, not as text.
  Json parsed = Json::parse(body.toStdString(), nullptr, false);
  if (!parsed.is_discarded()) return parsed;
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(body);  // decodes only when made a text
  if (!utf8.hasError()) return Json(text.toStdString());
  return Json{{"bytes", body.size()},
              {"md5", QCryptographicHash::hash(body, QCryptographicHash::Md5).toBase64().toStdString()}};
}

}  // namespace

// Holds everything behind FakeCloud. The order of the members matters: `options` and `core` come
// first because the services below are initialised from them, and destruction runs backwards, so
// the server goes before the gateway and the jobs that its requests reach.
struct FakeCloud::Impl {
  // One entry of the fault queue, good for `remaining` matching requests. `status` and `body`
  // count for Status only, and `delayMs` for Delay only.
  struct Fault {
    QString pathPrefix;
    int remaining = 0;
    // Pass serves the request normally but uses up a turn. Cut sends half a file. Hold keeps the
    // request from its service until releaseHeld(), whereas HoldAnswer and DropAnswer let the
    // service act at once and then keep back or discard the answer.
    enum class Kind { Status, Delay, Drop, Pass, Cut, Hold, HoldAnswer, DropAnswer } kind = Kind::Status;
    int status = 500;
    QByteArray body;
    int delayMs = 0;
  };

  FakeCloud* q;
  FakeCloudOptions options;
  CloudCore core;
  AuthService auth{core};
  StorageService storage{core};
  CheckoutService checkout{core};
  ComposableService composables{core};
  // The callbacks reach `gateway` and `storage` when they are called, not now. `gateway` is still
  // null here and is set in the constructor's body, so no push may happen before that.
  VersionService versions{
      core, [this](const std::string& type, const Json& data) { return pushToOwner(type, data); },
      [this](const std::string& key, qint64 valid) { return storage.signedDownloadUrl(key, valid); }};
  RestService rest{core, auth, checkout, composables};
  AddonService addons{core, options.dataDir.isEmpty() ? FakeCloud::defaultDataDir() : options.dataDir};
  BlenderSceneService blenderScenes{
      core, [this](const std::string& key, qint64 valid) { return storage.signedDownloadUrl(key, valid); }};
  std::unique_ptr<GraphqlService> graphql;
  std::unique_ptr<EventGateway> gateway;
  std::unique_ptr<RenderJobs> renderJobs;
  std::unique_ptr<VersionBuilds> versionBuilds;
  std::unique_ptr<HttpServer> server;
  // Searched from the front, so faults for the same path are used up in the order they were added.
  std::deque<Fault> faults;
  // An exchange can be destroyed while it waits. QPointer then turns null, and heldCount() and
  // releaseHeld() skip it.
  std::vector<QPointer<HttpExchange>> held;  // unanswered until releaseHeld, in arrival order
  // Handled, their answers kept until releaseHeld.
  std::vector<std::pair<QPointer<HttpExchange>, HttpResponse>> heldAnswers;
  std::map<QString, int> requestCounts;  // by path
  QList<RecordedRequest> recorded;
  QList<QByteArray> crashEnvelopes;
  std::set<std::string> approvalScheduled;      // login tokens the demo's phone is about to approve
  std::map<std::string, QByteArray> seedFiles;  // what the seeds stored, which the state file leaves out
  QTimer stateSave;                             // one write of the state file for a burst of changes
  QTimer takeJobs;                              // ends the take jobs whose takes are processed, on the renders' clock
  quint16 port = 0;                             // where the first start listened; a restart listens there again

  // A timer already running is left alone rather than restarted. With its 200 ms interval a steady
  // run of changes is therefore written 200 ms after the first of them, instead of being put off
  // again by each new one.
  void scheduleStateSave() {
    if (!options.stateFile.isEmpty() && !stateSave.isActive()) stateSave.start();
  }

  // Writes at once and cancels a scheduled write, which this one already covers. A failed write is
  // only reported on stderr; requests go on being served from memory.
  void saveState() {
    if (options.stateFile.isEmpty()) return;
    stateSave.stop();
    QString error;
    if (!writeCloudStateFile(options.stateFile, saveCloudState(core, seedFiles), &error)) {
      std::fprintf(stderr, "vorlane-fake-cloud: %s\n", qPrintable(error));
    }
  }

  // Only wires the parts together: seeds are read and the port is opened in start(). The gateway
  // comes first because the render jobs take a reference to it.
  explicit Impl(FakeCloud* owner, FakeCloudOptions o) : q(owner), options(std::move(o)) {
    // Two separate signers, so that restart() can replace addressSigner and leave this one, with
    // whatever it has signed, as it is.
    core.signer = Signer(randomBytes(32));
    core.addressSigner = Signer(randomBytes(32));
    core.apiKey = options.apiKey;
    gateway =
        std::make_unique<EventGateway>(core, [this](const QByteArray& token) { return auth.verifyIdToken(token); });
    GraphqlService::Hooks hooks;
    hooks.loginTokenCreated = [this](const LoginTokenEntry& entry) {
      emit q->loginTokenCreated(QString::fromStdString(entry.uid));
    };
    // The demo's phone scans the code once it is on screen, that is once the application listens
    // for the token's verification.
    gateway->setOnStreamOpened([this](const Json& subscriptions) {
      // A negative delay switches the automatic approval off; 0 approves on the next turn of the
      // event loop.
      if (options.approveLoginsAfterMs < 0) return;
      for (const Json& s : subscriptions) {
        if (s["eventType"] != "login-token-update") continue;
        for (const Json& filter : s["oneOf"]) {
          // Only a filter naming both the uid and the text of a token that is still unverified
          // sets off an approval. An unknown uid, a wrong text or a verified token is passed over.
          const auto it = core.state.loginTokens.find(filter.value("correlation_id", std::string()));
          if (it == core.state.loginTokens.end() || it->second.verified ||
              filter.value("login_token", std::string()) != it->second.token)
            continue;
          // insert() reports false for a uid already in the set, so several streams or filters for
          // one token schedule a single approval. Uids are not taken out again, hence a token is
          // approved this way once at most.
          if (!approvalScheduled.insert(it->first).second) continue;
          // The uid is copied because the timer fires later, when the iterator may no longer be
          // valid.
          const std::string uid = it->first;
          QTimer::singleShot(options.approveLoginsAfterMs, q, [this, uid] { graphql->verifyLoginToken(uid, true); });
        }
      }
    });
    // The token's text goes into the match alone, not into the payload that subscribers receive.
    // Without that separate match a filter's login_token would find nothing to equal.
    hooks.loginTokenVerified = [this](const LoginTokenEntry& entry) {
      // The gateway's filter for this kind names the token's uid and its text.
      gateway->push("login-token-update",
                    Json{{"correlation_id", entry.uid}, {"uid", entry.uid}, {"verified", entry.verified}},
                    Json{{"correlation_id", entry.uid}, {"login_token", entry.token}});
    };
    composables.setPush([this](const std::string& type, const Json& data) { return pushToOwner(type, data); });
    // Renders bring their own match and go straight to the gateway, unlike composables and
    // versions, whose match pushToOwner works out from the record.
    rest.renderApi().setPush([this](const std::string& type, const Json& data, const Json& match) {
      return gateway->push(type, data, match);
    });
    rest.renderApi().setSign(
        [this](const std::string& key, qint64 valid) { return storage.signedDownloadUrl(key, valid); });
    renderJobs = std::make_unique<RenderJobs>(
        core, *gateway, [this](const std::string& key, qint64 valid) { return signMedia(key, valid); }, q);
    renderJobs->setStageInterval(options.renderStageIntervalMs);
    renderJobs->setChanged([this] { scheduleStateSave(); });
    // A render created over REST is handed to the render jobs, which carry it on from there;
    // versions get the same treatment through setBuildStarted and versionBuildStarted.
    rest.renderApi().setCreated([this](const Json& render) { renderJobs->started(render); });
    versionBuilds = std::make_unique<VersionBuilds>(
        core, blenderScenes, [this](const std::string& type, const Json& data) { return pushToOwner(type, data); }, q);
    versionBuilds->setStageInterval(options.buildStageIntervalMs);
    versionBuilds->setChanged([this] { scheduleStateSave(); });
    composables.setBuildStarted([this](qint64 versionId) { versionBuilds->started(versionId); });
    hooks.versionBuildStarted = [this](qint64 versionId) { versionBuilds->started(versionId); };
    // Comes after the last hook is set, since `hooks` is a local of this constructor. The stream
    // callback above uses `graphql` too, but runs only once a stream opens.
    graphql = std::make_unique<GraphqlService>(core, auth, storage, hooks);
    QObject::connect(gateway.get(), &EventGateway::streamOpened, q, &FakeCloud::eventStreamOpened);
    QObject::connect(gateway.get(), &EventGateway::streamClosed, q, &FakeCloud::eventStreamClosed);
  }

  // The service back after an outage: the same state on the same port, with addresses signed anew.
  bool restart(QString* error) {
    server = std::make_unique<HttpServer>([this](HttpExchange* exchange) { handle(exchange); });
    // Listens on the port that the first start obtained, not on options.port, because baseUrl and
    // the environment given to clients already name it. On failure the server is null again, so
    // start() can be tried once more.
    if (!server->listen(port)) {
      if (error) *error = QStringLiteral("cannot listen on 127.0.0.1:%1 again").arg(port);
      server.reset();
      return false;
    }
    // Replaced only after listening succeeded, so a failed attempt leaves the addresses as they
    // were. The stored records still carry addresses made with the former signer, which is why
    // they are signed again right after.
    core.addressSigner = Signer(randomBytes(32));
    for (std::vector<Json>* records :
         {&core.state.composables, &core.state.composableVersions, &core.state.renders, &core.state.seededScenes}) {
      for (Json& record : *records) storage.resignAddresses(record);
    }
    storage.resignAddresses(core.state.composableFeed);
    // stop() switched off both the heartbeat and the take-jobs timer. The timer's interval and
    // connection date from the first start and still hold, so starting it is enough.
    gateway->setHeartbeatInterval(options.heartbeatIntervalMs);
    if (options.renderStageIntervalMs >= 0) takeJobs.start();
    return true;
  }

  // A playlist is signed for its folder: players fetch its segments with the query as cookies.
  std::string signMedia(const std::string& key, qint64 valid) const {
    // For "renders/7/index.m3u8" the folder is "renders/7/": the + 1 keeps the slash. A key
    // without a slash gives an empty folder, since npos + 1 wraps round to 0.
    if (key.ends_with(".m3u8")) return storage.signedFolderUrl(key.substr(0, key.rfind('/') + 1), key, valid);
    return storage.signedDownloadUrl(key, valid);
  }

  // The scenes' and assets' thumbnails, banners and sky files ("storage:<file>" in their seeds)
  // are files of data/seed_files, served from the storage host.
  static constexpr const char* kSeedFileKeyPrefix = "seeds/";
  // Seven days, that is 604800 seconds.
  static constexpr qint64 kSeedFileValidSeconds = 7 * 24 * 3600;

  // The pointers lead into the state's own containers and hold only until one of these grows or
  // shrinks. Callers use them at once and do not keep them.
  std::vector<Json*> sceneSeedRecords() {
    std::vector<Json*> out;
    for (Json& c : core.state.composables) out.push_back(&c);
    for (Json& v : core.state.composableVersions) out.push_back(&v);
    for (Json& item : core.state.composableFeed) out.push_back(&item);
    return out;
  }

  bool loadSceneSeedFiles(const QString& dir, QString* error) {
    // A data directory without a seed_files folder of its own borrows the default one, so a custom
    // directory need only hold the JSON seeds.
    QString filesDir = QDir(dir).filePath(QStringLiteral("seed_files"));
    if (!QFileInfo(filesDir).isDir())
      filesDir = QDir(FakeCloud::defaultDataDir()).filePath(QStringLiteral("seed_files"));
    // The bytes gather in a local map and reach the state only after each record has loaded, so an
    // error part way adds no files.
    std::map<std::string, QByteArray> files;
    for (Json* record : sceneSeedRecords()) {
      if (!loadStorageFiles(*record, QStringLiteral("scene"), filesDir, kSeedFileKeyPrefix, false, files, error))
        return false;
    }
    // The file name is the last part of the key: "seeds/sky.png" is stored as "sky.png".
    for (auto& [key, bytes] : files) core.state.files[key] = {bytes, QFileInfo(QString::fromStdString(key)).fileName()};
    return true;
  }

  // The same seven days go into the signature and, as a time in milliseconds, into the expiry
  // written beside it, so the two agree. start() calls this after it has set baseUrl.
  void signSceneSeedFiles() {
    const std::string expire = core.isoTime((core.nowSeconds() + kSeedFileValidSeconds) * 1000);
    const SignFile sign = [this](const std::string& key, qint64 valid) {
      return storage.signedDownloadUrl(key, valid);
    };
    for (Json* record : sceneSeedRecords())
      signStorageFiles(*record, kSeedFileKeyPrefix, sign, kSeedFileValidSeconds, expire);
  }

  // A composable's or a version's update reaches the streams of its owner, of its workspace and of
  // the run named in it, as the real gateway routes them; an event of an unknown record goes by its
  // payload alone.
  int pushToOwner(const std::string& type, const Json& data) {
    // The composable's id is sought in four places, the most direct first: the composable itself,
    // composable_id, the version's composable_id, and last the stored version that
    // composable_version_id names.
    std::optional<qint64> composableId;
    // Anything but an integer counts as absent, so a null or text id moves the search on to the
    // next place instead of throwing.
    const auto idIn = [](const Json& object, const char* key) -> std::optional<qint64> {
      if (!object.is_object() || !object.contains(key) || !object[key].is_number_integer()) return std::nullopt;
      return object[key].get<qint64>();
    };
    if (data.contains("composable")) composableId = idIn(data["composable"], "id");
    if (!composableId) composableId = idIn(data, "composable_id");
    if (!composableId && data.contains("composable_version"))
      composableId = idIn(data["composable_version"], "composable_id");
    if (!composableId) {
      if (const std::optional<qint64> versionId = idIn(data, "composable_version_id")) {
        if (const Json* version = recordById(core.state.composableVersions, *versionId))
          composableId = idIn(*version, "composable_id");
      }
    }
    const Json* composable = composableId ? recordById(core.state.composables, *composableId) : nullptr;
    // A record the state does not hold (a generated scene's) names its owner itself.
    for (const char* key : {"composable", "composable_version"}) {
      if (!composable && data.contains(key) && data[key].is_object() && data[key].contains("owner"))
        composable = &data[key];
    }
    if (!composable) return gateway->push(type, data);
    // The match replaces the payload when filters are compared, so it must hold each field a
    // filter may name. Say the payload has only composable_version_id 12, version 12 belongs to
    // composable 3, and that has owner 1 and workspace 5: the match is correlation_id null,
    // owner_id 1, workspace_id 5.
    Json match = Json::object();
    match["correlation_id"] = data.value("correlation_id", Json());
    if (composable->contains("owner") && (*composable)["owner"].is_object())
      match["owner_id"] = (*composable)["owner"].value("id", Json());
    match["workspace_id"] = composable->value("workspace_id", Json());
    return gateway->push(type, data, match);
  }

  // The entry point for each request the server receives. The order of the steps is part of the
  // behaviour: control calls leave first, then counting and recording, then faults, and the
  // services last.
  void handle(HttpExchange* exchange) {
    const HttpRequest& request = exchange->request();
    emit q->requestReceived(QString::fromLatin1(request.method), request.path);
    // Any method but GET is taken as a possible change, control calls included. The write waits
    // for the timer, so it sees what a request handled right here has done.
    if (request.method != "GET") scheduleStateSave();
    // Control calls leave before the counters, the record and the faults. A fault can thus never
    // block the call that clears it, and the counts show only the client's own requests.
    if (request.path.startsWith(QLatin1String(kControlPrefix))) return exchange->respond(control(request));
    ++requestCounts[request.path];
    // Must come before the fault search: operationKey below takes the operation's name from the
    // last recorded request, which is this one.
    record(request);
    if (StorageService::handles(request.path)) {
      // A fault set for a Blender scene's file comes ahead of the general queue and leaves that
      // queue's counts untouched.
      if (const auto fault = blenderScenes.takeFault(request.path)) {
        return BlenderSceneService::serveFaulted(exchange, *fault, storage.handle(request));
      }
    }

    // "/graphql#<operation>" names one GraphQL operation.
    const QString operationKey = recorded.isEmpty() || recorded.back().operationName.empty()
                                     ? request.path
                                     : request.path + '#' + QString::fromStdString(recorded.back().operationName);
    // A plain entry matches by prefix, so "/graphql" hits each operation. An entry with "#" must
    // equal the whole key: "/graphql#GetJobs" hits that operation alone. The search ends at the
    // first match, and later entries wait their turn.
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      if (!request.path.startsWith(it->pathPrefix) && !(it->pathPrefix.contains('#') && operationKey == it->pathPrefix))
        continue;
      // Copied, because the erase on the next line destroys the entry.
      const Fault fault = *it;
      // A count of 2 drops to 1 and the entry stays; the second match takes it to 0 and removes
      // it. A count of 0 or less still works once, since the test comes after the decrement.
      if (--it->remaining <= 0) faults.erase(it);
      switch (fault.kind) {
        case Fault::Kind::Status: {
          HttpResponse response = HttpResponse::bytes(fault.status, "application/json", fault.body);
          // Without a body of its own the fault answers in the backend's usual error form.
          if (fault.body.isEmpty()) response = backendErrorResponse(fault.status, "Injected failure", fault.status);
          return exchange->respond(response);
        }
        case Fault::Kind::Drop:
          return exchange->drop();
        case Fault::Kind::Pass:
          return dispatch(exchange);
        case Fault::Kind::Cut:
          return cutShort(exchange);
        case Fault::Kind::Delay: {
          // The client may be gone when the timer fires; the guard is null then and nothing
          // happens. The late request goes to dispatch, not back to handle, so it is neither
          // counted twice nor met by another fault.
          QPointer<HttpExchange> guarded(exchange);
          QTimer::singleShot(fault.delayMs, q, [this, guarded] {
            if (guarded) dispatch(guarded);
          });
          return;
        }
        case Fault::Kind::Hold:
          held.emplace_back(exchange);
          return;
        case Fault::Kind::HoldAnswer:
        case Fault::Kind::DropAnswer: {
          // Only the REST service can act now and be answered later; a request for another path
          // loses its connection without being handled.
          if (!RestService::handles(request.path)) return exchange->drop();
          // The service acts on the request, and what it now holds is on disk before the client
          // could hear of it.
          HttpResponse answer = rest.handle(request);
          saveState();
          if (fault.kind == Fault::Kind::DropAnswer) return exchange->drop();
          heldAnswers.emplace_back(exchange, std::move(answer));
          return;
        }
      }
    }
    dispatch(exchange);
  }

  // The real answer's head with its full length, then half of its body, then the connection ends.
  void cutShort(HttpExchange* exchange) {
    // Only stored files can be cut short; for other paths the connection is simply dropped.
    if (!StorageService::handles(exchange->request().path)) return exchange->drop();
    const HttpResponse full = storage.handle(exchange->request());
    exchange->beginStream(full.status, {{"Content-Type", "application/octet-stream"},
                                        {"Content-Length", QByteArray::number(full.body.size())}});
    // A file of 1001 bytes announces 1001 and sends 500, so the client can tell from the length
    // that the rest is missing.
    exchange->writeStream(full.body.left(full.body.size() / 2));
    exchange->endStream();
  }

  // A request no handler foresaw still gets an answer: the whole run depends on this process.
  void dispatch(HttpExchange* exchange) {
    try {
      route(exchange);
    } catch (const std::exception& e) {
      // The exception may come after an answer has begun, and a request must not be answered
      // twice.
      if (!exchange->answered()) {
        exchange->respond(backendErrorResponse(500, std::string("Internal error: ") + e.what(), error_code::kInternal));
      }
    }
  }

  // The first handler that claims the path gets the request, so the order of these tests decides
  // any overlap. The gateway receives the exchange itself because it keeps the response open as a
  // stream; the others return a finished response.
  void route(HttpExchange* exchange) {
    const HttpRequest& request = exchange->request();
    const QString& path = request.path;
    if (path == QLatin1String("/graphql")) return exchange->respond(graphql->handle(request));
    if (path == QLatin1String(EventGateway::kPath)) return gateway->handle(exchange);
    if (RestService::handles(path)) return exchange->respond(rest.handle(request));
    if (CheckoutService::servesPage(path)) return exchange->respond(checkout.page(request));
    if (AuthService::handles(path)) return exchange->respond(auth.handle(request));
    if (StorageService::handles(path)) return exchange->respond(storage.handle(request));
    // HEAD is routed like GET. Other methods on the two appcast paths go on to the tests below.
    const bool get = request.method == "GET" || request.method == "HEAD";
    if (get && path == QLatin1String("/macos/appcast.json"))
      return exchange->respond(HttpResponse::json(200, core.state.appcast));
    if (get && path == QLatin1String("/macos/appcast.xml")) {
      return exchange->respond(
          HttpResponse::bytes(200, "application/xml", appcastXml(core.state.appcast, core.baseUrl)));
    }
    if (AddonService::handles(path)) return exchange->respond(addons.handle(request));
    if (path.startsWith(QLatin1String("/api/")) &&
        (path.endsWith(QLatin1String("/envelope/")) || path.endsWith(QLatin1String("/store/")))) {
      return exchange->respond(crashReport(request));
    }
    exchange->respond(HttpResponse::json(404, Json{{"detail", "Not Found"}}));
  }

  // The operation's name stays empty for other paths and for GraphQL bodies without a text
  // operationName; the reports by operation leave such requests out. The list keeps each body in
  // full until the FakeCloud is destroyed.
  void record(const HttpRequest& request) {
    RecordedRequest r{request.method, request.path, request.rawQuery, request.headers, request.body, {}};
    if (request.path == QLatin1String("/graphql")) {
      const Json body = Json::parse(request.body.toStdString(), nullptr, false);
      if (body.is_object() && body.contains("operationName") && body["operationName"].is_string()) {
        r.operationName = body["operationName"].get<std::string>();
      }
    }
    recorded.append(r);
  }
  Json requestsReport() const;

  HttpResponse control(const HttpRequest& request);
  HttpResponse crashReport(const HttpRequest& request);
};

// The crash-reporting ingest at the DSN's project: "/api/<project>/store/" takes one JSON event,
// "/api/<project>/envelope/" newline-separated JSON headers and payloads. Either needs the DSN's
// public key, in an auth header ("key=" or "sentry_key=") or as the query parameter sentry_key.
HttpResponse FakeCloud::Impl::crashReport(const HttpRequest& request) {
  if (request.method != "POST") return HttpResponse::json(405, Json{{"detail", "method not allowed"}});
  bool authorized = request.queryItem(QStringLiteral("sentry_key")) == QLatin1String(kCrashDsnKey);
  for (const QByteArray& header : {request.header("x-sentry-auth"), request.header("x-crash-auth")}) {
    for (const QByteArray& piece : header.split(',')) {
      // The last word of each comma-separated piece is compared, which drops a scheme name in
      // front: "Sentry sentry_key=K" is read as "sentry_key=K".
      const QByteArray item = piece.trimmed().split(' ').last();
      if (item == "key=" + QByteArray(kCrashDsnKey) || item == "sentry_key=" + QByteArray(kCrashDsnKey))
        authorized = true;
    }
  }
  if (!authorized) return HttpResponse::json(401, Json{{"detail", "missing authorization information"}});
  const bool envelope = request.path.endsWith(QLatin1String("/envelope/"));
  // An envelope is judged by its first line alone; the payload lines after it are stored without
  // being parsed.
  const QByteArray head = envelope ? request.body.left(request.body.indexOf('\n')) : request.body;
  const Json header = Json::parse(head.toStdString(), nullptr, false);
  if (!header.is_object()) return HttpResponse::json(400, Json{{"detail", "invalid event"}});
  crashEnvelopes.append(request.body);
  // The sender's event_id is echoed back; without one the answer carries a fresh id.
  return HttpResponse::json(200, Json{{"id", header.value("event_id", randomUuid())}});
}

HttpResponse FakeCloud::Impl::control(const HttpRequest& request) {
  // The action is whatever follows the prefix, slashes included: "/_control/v1/faults/clear" gives
  // "faults/clear".
  const QString action = request.path.mid(int(strlen(kControlPrefix)));
  // An empty body stands for an empty object, so calls without arguments need not send one.
  // Malformed JSON is discarded by the parser and fails the object test below with a 400.
  const Json body = request.body.isEmpty() ? Json::object() : Json::parse(request.body.toStdString(), nullptr, false);
  if (!body.is_object()) return HttpResponse::json(400, Json{{"error", "body must be a JSON object"}});
  const auto ok = [](Json extra = Json::object()) {
    Json answer = {{"ok", true}};
    answer.update(extra);
    return HttpResponse::json(200, answer);
  };
  // at() and get() throw when a member is missing or has the wrong type. The catch at the end
  // turns that into a 400 with the message, so the actions need no checks of their own.
  try {
    // Each service is asked in turn and an empty optional passes the action on. The login service
    // is asked for every method, the others for POST only.
    if (auto answer = auth.control(request, action, body)) return *answer;
    if (request.method == "POST") {
      if (auto answer = composables.control(action, body)) return *answer;
      if (auto answer = assetSeedControl(core, action, body)) return *answer;
      if (auto answer = rest.renderApi().control(action, body)) return *answer;
      if (auto answer = versions.control(action, body)) return *answer;
      if (auto answer = addons.control(action, body)) return *answer;
      if (auto answer = blenderScenes.control(action, body)) return *answer;
      if (auto answer = gatewayControl(core, *gateway, action, body)) return *answer;
      if (auto answer = jobStatusControl(core, *gateway, action, body)) return *answer;
      if (auto answer = renderJobs->control(action, body)) return *answer;
      if (auto answer = versionBuilds->control(action, body)) return *answer;
      if (auto answer = sceneFeedControl(core.state, action, body)) return *answer;
    }
    if (request.method == "GET" && action == QLatin1String("state")) {
      Json tokens = Json::array();
      for (const auto& [uid, entry] : core.state.loginTokens) tokens.push_back(loginTokenObject(entry));
      Json lastBodies = Json::object();
      // Requests are walked from oldest to newest and each overwrites its path's entry, which
      // leaves the latest body per path.
      for (const RecordedRequest& r : recorded) {
        // An upload's bytes are no text: they come as Base64.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(r.body);
        lastBodies[r.path.toStdString()] =
            utf8.hasError() ? Json{{"base64", r.body.toBase64().toStdString()}} : Json(text.toStdString());
      }
      // The port is 0 while no server runs, which can happen because FakeCloud::control() works
      // without one.
      Json answer = {{"port", server ? server->port() : 0},
                     {"event_streams", gateway->streamCount()},
                     {"login_tokens", tokens},
                     {"last_bodies", lastBodies}};
      answer.update(composables.stateReport());
      return ok(answer);
    }
    if (request.method == "GET" && action == QLatin1String("requests")) return ok(requestsReport());
    // The two GET reports are dealt with above, so any other call that is no POST ends here, even
    // for an unknown action.
    if (request.method != "POST") return HttpResponse::json(405, Json{{"error", "control calls are POSTs"}});
    if (action == QLatin1String("events")) {
      return ok({{"reached",
                  q->pushEvent(body.at("type").get<std::string>(), body.at("data"), body.value("match", Json()))}});
    }
    if (action == QLatin1String("login-tokens/approve")) {
      // The uid is preferred, then the token's text, and with neither given the newest login token
      // is meant.
      std::string key = body.value("uid", body.value("token", std::string()));
      if (key.empty()) key = core.state.newestLoginTokenUid;
      const bool found =
          !key.empty() && q->approveLoginToken(QString::fromStdString(key), body.value("verified", true),
                                               QString::fromStdString(body.value("account", std::string())));
      return found ? ok() : HttpResponse::json(404, Json{{"error", "no such login token"}});
    }
    if (action == QLatin1String("faults")) {
      const QString path = QString::fromStdString(body.at("path").get<std::string>());
      const int count = body.value("count", 1);
      // The first member found in this order decides, and the rest are ignored; `count` has no
      // effect on a list of statuses. Flags set to false count as absent, so {"drop": false,
      // "hold": true} holds.
      if (body.contains("statuses")) {
        q->scriptStatuses(path, body["statuses"].get<std::vector<int>>());
      } else if (body.contains("status")) {
        q->failNext(path, count, body["status"].get<int>(),
                    body.contains("body") ? QByteArray::fromStdString(body["body"].dump()) : QByteArray());
      } else if (body.contains("delay_ms")) {
        q->delayNext(path, count, body["delay_ms"].get<int>());
      } else if (body.value("drop", false)) {
        q->dropNext(path, count);
      } else if (body.value("hold", false)) {
        q->holdNext(path, count);
      } else if (body.value("hold_answer", false) || body.value("drop_answer", false)) {
        q->holdAnswersNext(path, count, body.value("drop_answer", false));
      } else {
        return HttpResponse::json(400,
                                  Json{{"error", "give status, delay_ms, drop, hold, hold_answer or drop_answer"}});
      }
      return ok();
    }
    if (action == QLatin1String("faults/release")) {
      // Without a path the prefix is empty, which each path starts with, so everything held is
      // released.
      return ok({{"released", q->releaseHeld(QString::fromStdString(body.value("path", std::string())))}});
    }
    if (action == QLatin1String("checkout/complete")) {
      const QString session = QString::fromStdString(body.value("session", std::string()));
      return q->completeCheckout(session, body.value("paid", true))
                 ? ok()
                 : HttpResponse::json(404, Json{{"error", "no open checkout session"}});
    }
    // The comma runs the call first and then returns the plain ok answer, here and in the lines
    // below.
    if (action == QLatin1String("faults/clear")) return q->clearFaults(), ok();
    if (action == QLatin1String("event-streams/cut")) return q->cutEventStreams(), ok();
    if (action == QLatin1String("event-streams/malformed")) return q->sendMalformedEvent(), ok();
    if (action == QLatin1String("event-streams/heartbeat")) return q->sendHeartbeat(), ok();
    if (action == QLatin1String("clock/advance")) return q->advanceClock(body.at("seconds").get<qint64>()), ok();
  } catch (const std::exception& e) {
    return HttpResponse::json(400, Json{{"error", e.what()}});
  }
  return HttpResponse::json(404, Json{{"error", "unknown control call"}});
}

FakeCloud::FakeCloud(FakeCloudOptions options, QObject* parent)
    : QObject(parent), d_(std::make_unique<Impl>(this, std::move(options))) {}

// Stops while Impl is still whole, so that a scheduled state write is carried out rather than
// lost.
FakeCloud::~FakeCloud() { stop(); }

QString FakeCloud::defaultDataDir() { return QStringLiteral(VORLANE_FAKE_CLOUD_DATA_DIR); }

// Does nothing when already running, and hands over to restart() once a port has been obtained. A
// first start reads the seeds before it opens the port; signing comes after, because baseUrl
// contains the port actually obtained.
bool FakeCloud::start(QString* error) {
  if (d_->server) return true;
  if (d_->port != 0) return d_->restart(error);
  const QString dir = d_->options.dataDir.isEmpty() ? defaultDataDir() : d_->options.dataDir;
  if (!d_->core.state.loadSeed(dir, error) || !d_->composables.loadSeed(dir, error) ||
      !loadJobsSeed(d_->core.state, dir, error)) {
    return false;
  }
  // Adds the generated render media to the stored files before the seeds that follow are read.
  render_media::store(d_->core.state);  // without ffmpeg at build time there are none
  if (!d_->loadSceneSeedFiles(dir, error)) return false;
  std::optional<TakeSeed> takes = TakeSeed::load(dir, error);
  if (!takes) return false;
  d_->core.state.takes = takes->takes();
  for (const auto& [key, bytes] : takes->files())
    d_->core.state.files[key] = {bytes, QFileInfo(QString::fromStdString(key)).fileName()};
  d_->server = std::make_unique<HttpServer>([this](HttpExchange* exchange) { d_->handle(exchange); });
  if (!d_->server->listen(d_->options.port)) {
    if (error) *error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(d_->options.port);
    d_->server.reset();
    return false;
  }
  d_->port = d_->server->port();
  d_->core.baseUrl = baseUrl().toString();
  const SignUrl sign = [this](const std::string& key, qint64 valid) { return d_->signMedia(key, valid); };
  d_->signSceneSeedFiles();
  if (d_->options.seedRenders && !seedRenders(d_->core, dir, sign, kRenderSeedValidSeconds, error)) {
    stop();
    return false;
  }
  if (!seedJobRecords(d_->core.state, dir, error)) {
    stop();
    return false;
  }
  // Taken before the saved state is restored, so that it holds the seeds' files and not those a
  // saved state brings back. saveState() passes it on so that the seeds' files can be left out.
  for (const auto& [key, file] : d_->core.state.files) d_->seedFiles[key] = file.bytes;
  if (!d_->options.stateFile.isEmpty()) {
    Json saved;
    QString why;
    // A null result without an error means there is nothing to restore, and the seeds stand as
    // loaded. A file that cannot be read or restored fails the start instead of being overwritten.
    if (!readCloudStateFile(d_->options.stateFile, &saved, &why) ||
        (!saved.is_null() && !restoreCloudState(d_->core, saved, sign, &why))) {
      if (error) *error = QStringLiteral("%1 (%2); start from the seeds to replace it").arg(why, d_->options.stateFile);
      stop();
      return false;
    }
    d_->stateSave.setSingleShot(true);
    d_->stateSave.setInterval(200);
    QObject::connect(&d_->stateSave, &QTimer::timeout, this, [this] { d_->saveState(); });
  }
  d_->gateway->setHeartbeatInterval(d_->options.heartbeatIntervalMs);
  if (d_->options.renderStageIntervalMs >= 0) {
    // Never runs more often than every 100 ms: a stage interval of 0 or 40 becomes 100, while 500
    // stays 500. A negative interval leaves the timer off altogether.
    d_->takeJobs.setInterval(std::max(d_->options.renderStageIntervalMs, 100));
    QObject::connect(&d_->takeJobs, &QTimer::timeout, this, [this] {
      if (settleTakeJobs(d_->core, *d_->gateway) > 0) d_->scheduleStateSave();
    });
    d_->takeJobs.start();
  }
  return true;
}

// Ends the service but keeps the state, the faults, the recorded requests and the port for a
// restart. A write still waiting on its timer is done now, as no later one is certain to follow.
void FakeCloud::stop() {
  if (!d_->server) return;
  if (d_->stateSave.isActive()) d_->saveState();
  d_->takeJobs.stop();
  d_->gateway->setHeartbeatInterval(0);
  d_->server->close();
  d_->server.reset();
}

// moveToThread takes an object's children along, but the gateway, the server and this timer have
// no parent and must be moved one by one. Qt requires the call to come from the thread the objects
// live in now.
void FakeCloud::serveFrom(QThread* thread) {
  moveToThread(thread);
  d_->gateway->moveToThread(thread);
  if (d_->server) d_->server->moveToThread(thread);
  d_->takeJobs.moveToThread(thread);
}

quint16 FakeCloud::port() const { return d_->server ? d_->server->port() : 0; }

QUrl FakeCloud::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port())); }

// Ask for this only while the service runs, since port() is 0 otherwise and goes into each
// address. The DSN ends in project 1, so crash reports arrive at /api/1/store/ or
// /api/1/envelope/, which route() passes to crashReport.
QMap<QString, QString> FakeCloud::serviceEnvironment() const {
  const QString base = baseUrl().toString();
  return {{QStringLiteral("VORLANE_GRAPHQL_URL"), base + QStringLiteral("/graphql")},
          {QStringLiteral("VORLANE_REST_URL"), base},
          {QStringLiteral("VORLANE_SSE_URL"), base},
          {QStringLiteral("VORLANE_AUTH_URL"), base},
          {QStringLiteral("VORLANE_AUTH_API_KEY"), d_->options.apiKey},
          {QStringLiteral("VORLANE_UPDATE_URL"), base},
          {QStringLiteral("VORLANE_ADDON_INDEX_URL"), base},
          {QStringLiteral("VORLANE_CDN_DOMAIN_MARKER"), QStringLiteral("127.0.0.1:%1/").arg(port())},
          {QStringLiteral("VORLANE_CRASH_DSN"),
           QStringLiteral("http://%1@127.0.0.1:%2/1").arg(QLatin1String(kCrashDsnKey)).arg(port())}};
}

int FakeCloud::pushSeededComposable(qint64 id, const std::string& correlationId) {
  return d_->composables.pushComposable(id, correlationId);
}

int FakeCloud::pushSeededComposableVersion(qint64 id, const std::string& correlationId) {
  return d_->composables.pushComposableVersion(id, correlationId);
}

// Runs a control call without HTTP, so it works even when stopped. It bypasses handle(), which
// means no requestReceived signal and no scheduled state write. The status code is lost: tell
// success by "ok" and failure by "error" in the answer.
Json FakeCloud::control(const QString& action, const Json& body, const QByteArray& method) {
  HttpRequest request;
  request.method = method;
  request.path = QLatin1String(kControlPrefix) + action;
  request.target = request.path.toUtf8();
  request.body = QByteArray::fromStdString(body.dump());
  const HttpResponse answer = d_->control(request);
  return Json::parse(answer.body.toStdString(), nullptr, false);
}

int FakeCloud::pushEvent(const std::string& type, const Json& data, const Json& match) {
  return d_->gateway->push(type, data, match);
}

// An account for which no uid is found returns false before the token is touched. The control call
// passes an empty account when it names none.
bool FakeCloud::approveLoginToken(const QString& uidOrToken, bool verified, const QString& account) {
  const std::string uid = accountFirebaseUidOf(d_->core.state, account.toStdString());
  if (uid.empty()) return false;
  return d_->graphql->verifyLoginToken(uidOrToken.toStdString(), verified, uid);
}

// Appended behind the faults already queued, so earlier ones for the same path are used up first.
// The prefix may also name one GraphQL operation, as "/graphql#<operation>". An empty body gets
// the usual error form.
void FakeCloud::failNext(const QString& pathPrefix, int count, int status, const QByteArray& body) {
  Impl::Fault fault;
  fault.pathPrefix = pathPrefix;
  fault.remaining = count;
  fault.kind = Impl::Fault::Kind::Status;
  fault.status = status;
  fault.body = body;
  d_->faults.push_back(fault);
}

void FakeCloud::delayNext(const QString& pathPrefix, int count, int delayMs) {
  Impl::Fault fault;
  fault.pathPrefix = pathPrefix;
  fault.remaining = count;
  fault.kind = Impl::Fault::Kind::Delay;
  fault.delayMs = delayMs;
  d_->faults.push_back(fault);
}

// Counts requests not yet handled as well as answers kept back, leaving out those whose client has
// gone.
int FakeCloud::heldCount() const {
  return static_cast<int>(
      std::count_if(d_->held.begin(), d_->held.end(), [](const QPointer<HttpExchange>& e) { return !e.isNull(); }) +
      std::count_if(d_->heldAnswers.begin(), d_->heldAnswers.end(), [](const auto& e) { return !e.first.isNull(); }));
}

void FakeCloud::dropNext(const QString& pathPrefix, int count) {
  Impl::Fault fault;
  fault.pathPrefix = pathPrefix;
  fault.remaining = count;
  fault.kind = Impl::Fault::Kind::Drop;
  d_->faults.push_back(fault);
}

void FakeCloud::holdNext(const QString& pathPrefix, int count) {
  Impl::Fault fault;
  fault.pathPrefix = pathPrefix;
  fault.remaining = count;
  fault.kind = Impl::Fault::Kind::Hold;
  d_->faults.push_back(fault);
}

// Unlike holdNext, the service handles the request at once and the state is saved; only the answer
// is kept from the client. A client that repeats the request therefore meets a state that has
// already changed. Works for REST paths only.
void FakeCloud::holdAnswersNext(const QString& pathPrefix, int count, bool drop) {
  Impl::Fault fault;
  fault.pathPrefix = pathPrefix;
  fault.remaining = count;
  fault.kind = drop ? Impl::Fault::Kind::DropAnswer : Impl::Fault::Kind::HoldAnswer;
  d_->faults.push_back(fault);
}

int FakeCloud::releaseHeld(const QString& pathPrefix) {
  std::vector<QPointer<HttpExchange>> released;
  std::vector<QPointer<HttpExchange>> kept;
  for (QPointer<HttpExchange>& exchange : d_->held) {
    if (!exchange) continue;  // its client went away
    (exchange->request().path.startsWith(pathPrefix) ? released : kept).push_back(exchange);
  }
  // The waiting list is put in order before the first dispatch, so code that runs during a
  // dispatch does not find the released requests in it.
  d_->held = std::move(kept);
  int answered = 0;
  for (const QPointer<HttpExchange>& exchange : released) {
    // Checked again because handling one request may have ended another further down the list.
    if (!exchange) continue;
    // Goes to dispatch rather than handle: the request was counted, recorded and matched with its
    // fault when it arrived.
    d_->dispatch(exchange);
    ++answered;
  }
  std::vector<std::pair<QPointer<HttpExchange>, HttpResponse>> keptAnswers;
  // exchange() empties the member and lets the loop own the old list; answers for other paths are
  // put back at the end.
  for (auto& [exchange, answer] : std::exchange(d_->heldAnswers, {})) {
    if (!exchange) continue;
    if (!exchange->request().path.startsWith(pathPrefix)) {
      keptAnswers.emplace_back(exchange, std::move(answer));
      continue;
    }
    exchange->respond(answer);
    ++answered;
  }
  d_->heldAnswers = std::move(keptAnswers);
  return answered;
}

// Queues one single-use fault per entry, with 0 meaning "serve it". {500, 0, 503} fails the first
// matching request with 500, serves the second, fails the third with 503 and, with the queue used
// up, serves the fourth.
void FakeCloud::scriptStatuses(const QString& pathPrefix, const std::vector<int>& statuses) {
  for (const int status : statuses) {
    Impl::Fault fault;
    fault.pathPrefix = pathPrefix;
    fault.remaining = 1;
    fault.kind = status == 0 ? Impl::Fault::Kind::Pass : Impl::Fault::Kind::Status;
    fault.status = status;
    d_->faults.push_back(fault);
  }
}

QList<RecordedRequest> FakeCloud::requests(const QString& pathPrefix) const {
  QList<RecordedRequest> out;
  for (const RecordedRequest& r : d_->recorded) {
    if (r.path.startsWith(pathPrefix)) out.append(r);
  }
  return out;
}

QList<RecordedRequest> FakeCloud::graphqlRequests(const std::string& operationName) const {
  QList<RecordedRequest> out;
  for (const RecordedRequest& r : d_->recorded) {
    // An empty name finds nothing, rather than each request that carries no operation.
    if (!r.operationName.empty() && r.operationName == operationName) out.append(r);
  }
  return out;
}

std::map<std::string, Json> FakeCloud::checkoutSessions() const { return d_->checkout.sessions(); }

bool FakeCloud::completeCheckout(const QString& sessionId, bool paid) {
  // An empty id stands for the newest session. A null update means that no session could be
  // completed.
  const std::string id = sessionId.isEmpty() ? d_->checkout.newestSession() : sessionId.toStdString();
  const Json update = completeCheckoutSession(d_->core, d_->checkout, id, paid);
  if (update.is_null()) return false;
  // The balance event goes out for a paid session only, and just to streams whose filter names
  // this correlation id.
  if (paid)
    d_->gateway->push("render-token-balance-update", update, Json{{"correlation_id", update["correlation_id"]}});
  return true;
}

// Names are compared byte for byte, so the caller gives them in lower case. The first match wins,
// and an absent header looks the same as an empty one.
QByteArray RecordedRequest::header(const QByteArray& lowerName) const {
  for (const auto& [name, value] : headers) {
    if (name == lowerName) return value;
  }
  return {};
}

// {"by_path": {path: {"count", "bodies"}}, "by_operation": {name: {"count", "bodies"}}}; bodies
// that are JSON appear as JSON, others as text.
Json FakeCloud::Impl::requestsReport() const {
  Json byPath = Json::object();
  Json byOperation = Json::object();
  for (const RecordedRequest& r : recorded) {
    const Json body = reportedBody(r.body);
    // Each request is entered under its path and, if it has one, under its operation. Two GetJobs
    // calls and one GetUser call give "/graphql" a count of 3, GetJobs 2 and GetUser 1. The pairs
    // hold pointers, so the tables themselves are changed.
    for (auto [table, key] : {std::pair{&byPath, r.path.toStdString()}, std::pair{&byOperation, r.operationName}}) {
      if (key.empty()) continue;
      Json& entry = (*table)[key];
      // operator[] creates a null entry for a new key, which is how the first request of a kind is
      // recognised.
      if (entry.is_null()) entry = Json{{"count", 0}, {"bodies", Json::array()}};
      entry["count"] = entry["count"].get<int>() + 1;
      entry["bodies"].push_back(body);
    }
  }
  return Json{{"by_path", byPath}, {"by_operation", byOperation}};
}

// Needs a running server. The limit belongs to that server object, and a restart creates a new
// one, so set it again afterwards.
void FakeCloud::limitUploads(qint64 maxBytes) {
  d_->server->setMaxBodyBytes(QByteArrayLiteral("/_storage/upload"), maxBytes);
}

// Cuts stored files only; see cutShort for what the client receives. On other paths the connection
// is dropped.
void FakeCloud::cutNext(const QString& pathPrefix, int count) {
  Impl::Fault fault;
  fault.pathPrefix = pathPrefix;
  fault.remaining = count;
  fault.kind = Impl::Fault::Kind::Cut;
  d_->faults.push_back(fault);
}

void FakeCloud::storeFile(const QString& key, const QByteArray& bytes, const QString& fileName) {
  d_->core.state.files[key.toStdString()] = {bytes, fileName};
}

Json FakeCloud::processingJobs() const { return d_->core.state.processingJobs; }
void FakeCloud::setProcessingJobs(const Json& jobs) { d_->core.state.processingJobs = jobs; }

int FakeCloud::pushJobsSnapshot(const std::string& timestamp, const std::optional<Json>& wallet) {
  // Only streams filtering by the seeded account's owner_id are reached, because this match is
  // compared in place of the payload.
  const Json owner = {{"owner_id", d_->core.state.creator.value("id", Json(0))}};
  return pushEvent("jobs-full-update", jobsSnapshotPayload(d_->core.state, timestamp, wallet), owner);
}

void FakeCloud::clearFaults() { d_->faults.clear(); }
void FakeCloud::cutEventStreams() { d_->gateway->cutAll(); }
void FakeCloud::sendMalformedEvent() { d_->gateway->sendMalformed(); }
void FakeCloud::sendHeartbeat() { d_->gateway->heartbeat(); }
// Steps add up: two calls with 60 move the offset by 120000 ms. Timers are not affected, since
// they run on real time.
void FakeCloud::advanceClock(qint64 seconds) { d_->core.clockOffsetMs += seconds * 1000; }

EventGateway& FakeCloud::eventGateway() { return *d_->gateway; }
Json FakeCloud::updateRecord(const std::string& kind, qint64 id, const Json& changes) {
  // The namespace is spelled out because the member of the same name hides the free function;
  // seededRender below needs the same.
  return fake_cloud::updateRecord(d_->core, *d_->gateway, kind, id, changes);
}

int FakeCloud::eventStreamCount() const { return d_->gateway->streamCount(); }
int FakeCloud::subscriberCount(const std::string& eventType) const { return d_->gateway->subscriberCount(eventType); }

// Adds up each path that starts with the prefix, so "/a" also counts requests for "/ab". Control
// calls are not included.
int FakeCloud::requestCount(const QString& pathPrefix) const {
  int n = 0;
  for (const auto& [path, count] : d_->requestCounts) {
    if (path.startsWith(pathPrefix)) n += count;
  }
  return n;
}

// Nullopt means that no such key is stored; an empty file gives an empty array instead.
std::optional<QByteArray> FakeCloud::storedFile(const QString& key) const {
  const auto it = d_->core.state.files.find(key.toStdString());
  if (it == d_->core.state.files.end()) return std::nullopt;
  return it->second.bytes;
}

std::optional<QString> FakeCloud::uploadedKey(const QString& slotUid) const {
  const auto it = d_->core.state.uploadSlots.find(slotUid.toStdString());
  // A slot that is unknown and one whose upload has not been consumed yet look the same to the
  // caller.
  if (it == d_->core.state.uploadSlots.end() || !it->second.consumedSize) return std::nullopt;
  return QString::fromStdString(it->second.key);
}

Json FakeCloud::seededRender(qint64 id) const {
  const Json* found = fake_cloud::seededRender(d_->core.state, id);
  return found ? *found : Json();
}

// Does on demand what start() does when options.seedRenders is set. Call it after start(), which
// loads the other records and sets baseUrl.
bool FakeCloud::seedRenderRecords(QString* error) {
  const QString dir = d_->options.dataDir.isEmpty() ? defaultDataDir() : d_->options.dataDir;
  const SignUrl sign = [this](const std::string& key, qint64 valid) {
    if (key.ends_with(".m3u8")) return d_->storage.signedFolderUrl(key.substr(0, key.rfind('/') + 1), key, valid);
    return d_->storage.signedDownloadUrl(key, valid);
  };
  return seedRenders(d_->core, dir, sign, kRenderSeedValidSeconds, error);
}

// Replaces the render with the same id, or appends a new one. A render without an id is looked up
// as 0.
void FakeCloud::putRender(const Json& render) {
  if (Json* held = fake_cloud::seededRender(d_->core.state, render.value("id", qint64(0)))) {
    *held = render;
    return;
  }
  d_->core.state.renders.push_back(render);
}

Json FakeCloud::seededComposable(qint64 id) const {
  const Json* found = recordById(d_->core.state.composables, id);
  return found ? *found : Json();
}

Json FakeCloud::seededComposableVersion(qint64 id) const {
  const Json* found = recordById(d_->core.state.composableVersions, id);
  return found ? *found : Json();
}

// The files are signed afresh on each call and the stored take stays as it is. The same number of
// seconds sets the signature's validity and the expiry time written into the copy. An unknown id
// gives null.
Json FakeCloud::seededTake(qint64 id, qint64 validSeconds) const {
  const Json* take = recordById(d_->core.state.takes, id);
  if (!take) return nullptr;
  return signTakeFiles(
      *take, [this](const std::string& key, qint64 valid) { return d_->storage.signedDownloadUrl(key, valid); },
      validSeconds, d_->core.isoTime((d_->core.nowSeconds() + validSeconds) * 1000));
}

QString FakeCloud::signedDownloadUrl(const QString& key, qint64 validSeconds) const {
  return QString::fromStdString(d_->storage.signedDownloadUrl(key.toStdString(), validSeconds));
}

QString FakeCloud::signedFolderUrl(const QString& folder, const QString& key, qint64 validSeconds) const {
  return QString::fromStdString(d_->storage.signedFolderUrl(folder.toStdString(), key.toStdString(), validSeconds));
}

Json FakeCloud::loginToken(const QString& uidOrToken) const {
  const LoginTokenEntry* entry = d_->core.state.loginTokenByUidOrToken(uidOrToken.toStdString());
  return entry ? loginTokenObject(*entry) : Json(nullptr);
}

QList<QByteArray> FakeCloud::crashEnvelopes() const { return d_->crashEnvelopes; }

Json FakeCloud::issuedTokens() const { return d_->auth.issuedTokens(); }
int FakeCloud::revokeRefreshTokens(const QString& uid) { return d_->auth.revokeRefreshTokens(uid.toStdString()); }
// An empty uid means the seeded account.
QString FakeCloud::customToken(const QString& uid) const {
  return QString::fromStdString(
      d_->auth.makeCustomToken(uid.isEmpty() ? d_->core.state.accountFirebaseUid : uid.toStdString()));
}

QString FakeCloud::accountFirebaseUid() const { return QString::fromStdString(d_->core.state.accountFirebaseUid); }

}  // namespace vorlane::fake_cloud
