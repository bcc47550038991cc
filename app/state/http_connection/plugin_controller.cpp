/*
 * Runs the local HTTP endpoint that Blender add-ons talk to and keeps the table of their
 * connections. Requests pass through handleHttpRequest() and handleMessage() to the connection
 * handlers or to the routed PluginMessageHandlers. openBlenderScene() starts a Blender under a
 * connecting entry, which the add-on's handshake turns into a connected one; the heartbeat check
 * drops connected entries that fall silent, and version changes go out as notices. The table is
 * replaced as a whole through setState(), so code that has waited reads it again first. Messages
 * and launches need the initialised state, which startAppServer() sets once a port is bound.
 */
#include "app/state/http_connection/plugin_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTimer>
#include <QUuid>

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/bridge/addon_notice_client.h"
#include "app/data_models/three_d_interface/inbound_handler.h"
#include "app/data_models/three_d_interface/outbound_handler.h"
#include "app/state/await_async.h"
#include "app/state/composables/version_update_registry.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/http_connection/composable_info.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/monotonic_clock_provider.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/state/version/version_controller.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/async.h"
#include "app/utils/instant.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace plugin_controller {
namespace {

Logger& log() { return Logger::get("plugin_controller"); }

}  // namespace
}  // namespace plugin_controller

PluginController::PluginController() : heartbeatTimer_(std::make_unique<QTimer>()) {
  // The timer is only set up here; startAppServer() starts it, so no check runs before the
  // endpoint has a port.
  heartbeatTimer_->setInterval(1000);
  // The heartbeat checks keep to their second: a coarse timer may run them up to 5 % early.
  heartbeatTimer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(heartbeatTimer_.get(), &QTimer::timeout,
                   [this] { guardedCall("plugin_controller", [this] { checkHeartBeats(); }); });
}

// Defined here, where the types behind the unique_ptr members are complete.
PluginController::~PluginController() = default;

PluginState PluginController::build() {
  // Set before startAppServer() runs, since the server and the heartbeat times both use this
  // clock.
  clock_ = ref().read(monotonicClockProvider);
  const std::shared_ptr<VersionUpdateRegistry> receivers = ref().read(versionUpdateRegistryProvider);
  const int entry = receivers->add("add-ons", [this](std::int64_t composableId, ComposableVersionState versionState) {
    return sendPluginConnectionUpdate(composableId, std::move(versionState));
  });
  // The registered lambda holds `this`, so the entry has to go when the holder is disposed of. The
  // captured shared pointer keeps the registry alive until then.
  ref().onDispose([receivers, entry] { receivers->remove(entry); });
  // Started from the loop: the holder is published first, and a failed start leaves it
  // uninitialised.
  later("plugin_controller", [this] { startAppServer(); });
  return PluginState::uninitialised();
}

void PluginController::startAppServer() {
  plugin_controller::log().finer("initializing app server");
  std::uint16_t port = 0;
  try {
    port = bindAppServer();
  } catch (...) {
    // A failed bind is reported and ends the start: the state stays uninitialised and the timer
    // idle, so requireInitialised() goes on throwing.
    reportUncaught(std::current_exception(), "plugin_controller");
    return;
  }
  plugin_controller::log().info("App Server running on IP : 127.0.0.1:" + std::to_string(port) + " ");
  setState(PluginState::initialised(std::nullopt, port, PluginConnections{}));
  heartbeatTimer_->start();
}

std::uint16_t PluginController::bindAppServer() {
  const std::shared_ptr<PreferencesStore> prefs = ref().read(preferencesProvider);
  std::optional<std::uint16_t> candidate;
  // The range is checked before the cast to 16 bits, which would wrap: a stored 70000 would become
  // port 4464.
  if (const std::optional<std::int64_t> stored = prefs->getInt(kPortKey); stored && *stored >= 1 && *stored <= 65535) {
    candidate = static_cast<std::uint16_t>(*stored);
  }
  bool drawn = false;
  int draws = 0;
  // Listening is the test: no other program can take the port between a test and the bind.
  for (;;) {
    // A stored port is tried first and does not count as a draw. After a port that is not
    // available, candidate is empty again and the next pass draws one, up to kMaxPortDraws times.
    if (!candidate) {
      if (draws == kMaxPortDraws) {
        throw std::runtime_error("no free port for the add-on endpoint after " + std::to_string(draws) + " draws");
      }
      ++draws;
      // bounded(1000) gives 0 to 999, so the port lies between 9000 and 9999.
      candidate = static_cast<std::uint16_t>(9000 + QRandomGenerator::global()->bounded(1000));
      drawn = true;
    }
    // Every try gets a fresh server; one that could not listen is destroyed at the end of its
    // pass.
    auto server = std::make_unique<AddonHttpServer>(
        [this](AddonHttpRequest request) { return handleHttpRequest(std::move(request)); }, clock_,
        [this](const AddonRefusal& refusal) { logRefusal(refusal); });
    const auto failure = server->listenOn(*candidate);
    if (!failure) {
      appServer_ = std::move(server);
      // Only a drawn port is written. It replaces a stored one that was not available, and the
      // next start tries it first.
      if (drawn) prefs->setInt(kPortKey, *candidate);
      return *candidate;
    }
    // Only a port that is in use or not permitted is worth another draw; any other failure would
    // meet the next port as well, so it ends the start.
    if (failure->error != QAbstractSocket::AddressInUseError && failure->error != QAbstractSocket::SocketAccessError) {
      throw std::runtime_error("add-on endpoint: " + failure->text.toStdString());
    }
    plugin_controller::log().fine("port " + std::to_string(*candidate) +
                                  " not available: " + failure->text.toStdString());
    candidate.reset();
  }
}

void PluginController::dispose() {
  plugin_controller::log().fine("closing app server");
  // Without the initialised state neither the timer nor a listening server was started, so there
  // is nothing to stop.
  if (!state().initialisedOrNull()) return;
  heartbeatTimer_->stop();
  if (appServer_) appServer_->close();
}

const PluginStateInitialised& PluginController::requireInitialised() const {
  const PluginStateInitialised* s = state().initialisedOrNull();
  // Thrown inside a request, this ends as a 501 answer. The reference returned below points into
  // the current state, so it must not be kept across a wait or a setState().
  if (!s) throw std::runtime_error("unhandled " + state().toString());
  return *s;
}

// Requests.

AddonHttpReply PluginController::respondToHttpRequest(const HTTPResponse& response) {
  // An error answer goes out as plain text with status 200: the request was handled, and the text
  // tells the add-on what is wrong. Status 501 is left to handlers that throw.
  return response.match(
      [](const HTTPResponseJson& r) { return AddonHttpReply::json(QByteArray::fromStdString(r.response.dump())); },
      [](const HTTPResponseError& r) { return AddonHttpReply::text(200, QByteArray::fromStdString(r.message)); },
      [](const HTTPResponseJsonText& r) { return AddonHttpReply::json(r.text); });
}

QCoro::Task<AddonHttpReply> PluginController::handleHttpRequest(AddonHttpRequest request) {
  // Answered before the body is looked at, so the check works with an empty body and does not
  // depend on the controller's state.
  if (request.path == QStringLiteral("/health")) {
    plugin_controller::log().finest("health check request");
    co_return AddonHttpReply::text(200, "VORLANE_IS_ALIVE");
  }
  std::string failure;
  try {
    // A throw from the parsing, from requireInitialised() or from a handler ends in the catches
    // below: the log gets its text, the add-on only kFailureText.
    const HTTPResponse response = co_await handleMessage(std::move(request.body));
    AddonHttpReply reply = respondToHttpRequest(response);
    // Only a connected add-on's handshake and heartbeats are answered with a connection message.
    if (const auto* json = response.as<HTTPResponseJson>()) {
      // A missing "jdi_key" reads as an empty string and so does not count as a beat. Answers
      // already written out as JSON text skip this test.
      reply.addonBeat = json->response.value("jdi_key", "") == "ConnectionJdi";
    }
    co_return reply;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown failure";
  }
  plugin_controller::log().severe("error handling request " + failure);
  co_return AddonHttpReply::text(501, kFailureText);
}

QCoro::Task<HTTPResponse> PluginController::handleMessage(QByteArray body) {
  // Names what is wrong (position, key, union) for the log.
  const InboundHandler message = readInboundMessage(body);
  // A copy, so the handlers stay valid in this coroutine while one of them is awaited.
  const PluginMessageHandlers handlers = ref().read(pluginMessageHandlersProvider);
  if (const auto* connection = message.as<InboundHandlerConnection>()) {
    if (const auto* r = connection->event.as<InboundConnectionJdiConnectionRequest>()) {
      co_return co_await handleConnectionRequest(r->requestData);
    }
    // An event that is not a connection request is taken to be a heartbeat and dereferenced
    // without a test; a further kind of connection event needs its own branch before this line.
    co_return handleHeartbeatRequest(connection->event.as<InboundConnectionJdiHeartbeatRequest>()->requestData);
  }
  if (const auto* take = message.as<InboundHandlerTake>()) {
    if (const auto* r = take->event.as<InboundTakeJdiTakeFeedRequest>()) {
      co_return co_await routeTo(handlers.takeFeed, "the take feed", r->requestData);
    }
  }
  if (const auto* composable = message.as<InboundHandlerComposable>()) {
    if (const auto* r = composable->event.as<InboundComposableJdiInfoRequest>()) {
      co_return co_await routeTo(handlers.composableInfo, "composable information", r->requestData);
    }
    // The same holds here: what is not an information request is taken to be a save request.
    co_return co_await routeTo(handlers.composableSave, "composable saving",
                               composable->event.as<InboundComposableJdiSaveRequest>()->requestData);
  }
  // Reached by a message kind without a branch above and by a take event other than the feed
  // request.
  co_return HTTPResponse::error("unhandled message type " + message.toString());
}

// Handler, name and request come by value, because the coroutine must own them while it waits.
template <typename Request>
QCoro::Task<HTTPResponse> PluginController::routeTo(PluginMessageHandlers::Handler<Request> handler, std::string what,
                                                    Request request) {
  requireInitialised();
  // An empty handler gives an answer, not a failure: for takes it reads "the take feed is not
  // available in this version of Vorlane Hub".
  if (!handler) co_return HTTPResponse::error(what + " is not available in this version of Vorlane Hub");
  HTTPResponse response = co_await handler(*this, std::move(request));
  co_return response;
}

// Connections.

QCoro::Task<HTTPResponse> PluginController::handleConnectionRequest(ConnectionRequest request) {
  requireInitialised();
  // Taken before the database wait below, to notice afterwards that this holder's work is no
  // longer wanted.
  const state::WorkGuard guard = this->guard();
  const std::string connectionId = request.connectionId;
  std::optional<PluginConnection> found;
  // The entry is copied, as a pointer into the table could dangle once the state is replaced
  // during the wait.
  if (const PluginConnection* f = requireInitialised().connections.findId(connectionId)) found = *f;
  const PackageInfo package = ref().read(packagenInfoStateProvider);
  std::int64_t composableId = 0;
  SoftwarePlatform platform = request.softwarePlatform;
  if (!found) {
    plugin_controller::log().info("connection c-[" + connectionId + "] does not exist ");
    const std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(ref().container(), cacheDatabaseProvider);
    // Throwing makes the reply a 501; going on would write into a state that has been given up.
    if (guard.stale()) throw std::runtime_error("endpoint closed");
    const std::optional<ComposableWrapper> record = db->composableWrappers().getByUid(request.composableUid);
    if (!record) throw std::runtime_error("composable not found");
    composableId = record->id;
  } else {
    plugin_controller::log().info("connection " + connectionId + " found");
    // An entry made by openBlenderScene() already knows its composable, so the database is asked
    // only for connections this table does not hold.
    composableId = found->composableId();
    // A connected entry keeps the platform it first reported; a connecting one has none yet, so
    // the request's value is used.
    if (found->connected()) platform = found->platform();
  }
  // The time is written before the entry becomes connected, since checkHeartBeats() drops a
  // connected entry that has no time.
  lastHeartbeats_[connectionId] = clock_->now();
  // The table as it is now, after the waits: what others changed meanwhile stays. Any entry of
  // this id goes, so two requests of one id leave one entry.
  const PluginConnections table =
      requireInitialised()
          .connections.withoutId(connectionId)
          .with(PluginConnectionConnected{platform, connectionId, composableId, request.pluginPort});
  setState(state().withConnections(table));

  ConnectionResponse response;
  response.accepted = true;
  // Version "1.2.0" with build number "34" gives "1.2.0 (34)".
  response.hubVersion = package.version + " (" + package.buildNumber + ")";
  response.connectionId = connectionId;
  co_return HTTPResponse::json(
      OutboundHandler::connection(OutboundConnectionJdi::connectionResponse(std::move(response))).toJson());
}

HTTPResponse PluginController::handleHeartbeatRequest(HeartBeatRequest request) {
  const PluginStateInitialised& s = requireInitialised();
  const PluginConnection* entry = s.connections.findId(request.connectionId);
  // A connecting entry is refused like an unknown one: heartbeats count only after the handshake.
  // The text asks the add-on to connect again, which also brings back one that has expired.
  if (!entry || !entry->connected()) {
    plugin_controller::log().warning("received heartbeat from an unknown connection " + request.connectionId);
    return HTTPResponse::error("unknown connection, try reconnecting");
  }
  // Only the time changes, not the state, so heartbeats cause no state updates.
  lastHeartbeats_[request.connectionId] = clock_->now();
  return HTTPResponse::json(OutboundHandler::connection(OutboundConnectionJdi::heartbeatResponse()).toJson());
}

void PluginController::checkHeartBeats() {
  const PluginStateInitialised* s = state().initialisedOrNull();
  if (!s) return;
  const std::chrono::microseconds now = clock_->now();
  std::vector<PluginConnection> expired;
  for (const PluginConnection& c : s->connections) {
    // Connecting entries send no heartbeats yet; they stay until the handshake or the end of their
    // launch.
    if (!c.connected()) continue;
    const auto last = lastHeartbeats_.find(c.connectionId());
    // A silence of exactly kHeartbeatLimit still passes; a connected entry without a recorded time
    // is dropped at once.
    if (last == lastHeartbeats_.end() || now - last->second > kHeartbeatLimit) expired.push_back(c);
  }
  // Leaving here keeps the state untouched on a tick that finds nothing to drop.
  if (expired.empty()) return;
  // The removals work on a copy, so that all the expired entries go in a single state change.
  PluginConnections table = s->connections;
  for (const PluginConnection& c : expired) {
    lastHeartbeats_.erase(c.connectionId());
    table = table.withoutId(c.connectionId());
  }
  plugin_controller::log().warning("expiredConnections=" + PluginConnections(expired).toString());
  setState(state().withConnections(std::move(table)));
}

void PluginController::addConnecting(std::string connectionId, std::int64_t composableId) {
  requireInitialised();
  setState(state().withConnections(state().initialisedOrNull()->connections.with(
      PluginConnectionConnecting{{}, std::move(connectionId), composableId})));
}

void PluginController::removeConnection(const std::string& connectionId) {
  const PluginStateInitialised* s = state().initialisedOrNull();
  // Does nothing instead of throwing, unlike addConnecting(), because a launch may end when the
  // state is not initialised.
  if (!s) return;
  setState(state().withConnections(s->connections.withoutId(connectionId)));
}

void PluginController::setLaunchError(std::optional<PluginError> error) {
  requireInitialised();
  setState(state().withError(std::move(error)));
}

// Blender launches.

void PluginController::openBlenderScene(const QString& blendFile, const QString& blenderExecutable,
                                        std::int64_t composableId) {
  if (!state().initialisedOrNull()) throw std::runtime_error("uninitialised");
  // An error of an earlier launch goes as soon as a new one is tried; without one the state is
  // left alone.
  if (state().initialisedOrNull()->error) setLaunchError(std::nullopt);
  // This id ties the launch together: it names the table entry, the slot in launches_ and the log
  // file, and it reaches the child through the environment.
  const std::string connectionId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  // Entered before the child starts, so the handshake finds the composable by its connection id.
  addConnecting(connectionId, composableId);

  // Canonical, so it starts with "/" and Blender never takes it for an option.
  const QString scene = QFileInfo(blendFile).canonicalFilePath();
  const QString logFolder = ref().read(tmpLogDirectoryProvider);
  QDir().mkpath(logFolder);
  const QString runningLog = logFolder + "/" + QString::fromStdString(connectionId) + ".txt";
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("VORLANE_APP_PORT", QString::number(state().initialisedOrNull()->appPort));
  environment.insert("VORLANE_APP_CONNECTION_ID", QString::fromStdString(connectionId));

  // The reference stays good for the rest of this method because endBlenderLaunch() erases the
  // slot later, from the loop.
  std::unique_ptr<ProgramLaunch>& child = launches_[connectionId];
  child = std::make_unique<ProgramLaunch>();
  plugin_controller::log().finest("writing log to " + runningLog.toStdString());
  // canonicalFilePath() is empty when the file does not exist. Such a launch takes the same path
  // as one that could not start, so the connecting entry goes again and the error is shown.
  if (scene.isEmpty()) {
    endBlenderLaunch(connectionId, runningLog, {false, false, 0, "no blend file at " + blendFile});
    return;
  }
  // The callback captures the id and the log path by value, as it can run after this method has
  // returned.
  child->start(blenderExecutable, {scene}, environment, runningLog,
               [this, connectionId, runningLog](const ProgramLaunchEnd& end) {
                 endBlenderLaunch(connectionId, runningLog, end);
               });
}

void PluginController::logRefusal(const AddonRefusal& refusal) {
  const std::chrono::microseconds now = clock_->now();
  const auto found = refusalLines_.find(refusal.reason);
  // Each reason gets at most one line a second. `at` is the time of the last written line and is
  // not moved by the skipped ones, so a steady stream still logs about once a second.
  if (found != refusalLines_.end() && now - found->second.at < std::chrono::seconds(1)) {
    ++found->second.passedOver;
    return;
  }
  std::string line =
      "refused a request to the add-on endpoint (" + std::to_string(refusal.status) + "): " + refusal.reason;
  // With refusals of one reason at 0, 0.2, 0.4 and 1.3 seconds, the first is logged, two are
  // counted, and the last line ends in "2 more since the last such line".
  if (found != refusalLines_.end() && found->second.passedOver > 0) {
    line += "; " + std::to_string(found->second.passedOver) + " more since the last such line";
  }
  refusalLines_[refusal.reason] = RefusalLine{now, 0};
  plugin_controller::log().warning(line);
}

void PluginController::endBlenderLaunch(const std::string& connectionId, const QString& runningLog,
                                        const ProgramLaunchEnd& end) {
  // Called from inside the launch: it goes once that call is over.
  later("blender launch end", [this, connectionId] { launches_.erase(connectionId); });
  // The connection goes however the launch ended, even if its heartbeats have not run out yet.
  lastHeartbeats_.erase(connectionId);
  removeConnection(connectionId);
  if (!end.started) {
    plugin_controller::log().severe("blender-open could not start: " + end.failure.toStdString());
    QFile::remove(runningLog);
    // setLaunchError() throws without the initialised state, and this method also runs as a
    // callback of the launch, so the state is tested first.
    if (state().initialisedOrNull()) {
      setLaunchError(PluginError{"blender-open could not start: " + end.failure.toStdString(),
                                 ref().read(clockProvider)->now(), std::nullopt});
    }
    return;
  }
  plugin_controller::log().info("blender-open result=" + std::to_string(end.exitCode));
  // The exit code alone does not decide: a crashed child counts as failed even with code 0, and
  // its log is kept.
  if (end.exitCode == 0 && !end.crashed) {
    QFile::remove(runningLog);
    return;
  }
  // Stays empty when there is no log to keep or the move fails; the error is shown all the same,
  // only without a path.
  std::optional<std::string> kept;
  // size() is also 0 for a file that does not exist, so a child that never made its log takes this
  // branch too.
  if (QFileInfo(runningLog).size() == 0) {
    // The child opened the file but wrote nothing: there is no log to keep.
    QFile::remove(runningLog);
    plugin_controller::log().severe("error renaming log file " + runningLog.toStdString() + ": nothing was written");
  } else {
    const QString folder = ref().read(persistedLogDirectoryProvider);
    // rename() does not create folders, so the target folder has to exist first.
    QDir().mkpath(folder);
    const QString target = folder + "/" + QFileInfo(runningLog).fileName();
    if (QFile::rename(runningLog, target)) {
      kept = target.toStdString();
    } else {
      plugin_controller::log().severe("error renaming log file " + runningLog.toStdString() + " to " +
                                      target.toStdString());
    }
  }
  if (state().initialisedOrNull()) {
    setLaunchError(PluginError{"blender-open failed with exit code " + std::to_string(end.exitCode),
                               ref().read(clockProvider)->now(), kept});
  }
  if (kept) plugin_controller::log().info("crash script saved to " + *kept);
}

// Notices.

QCoro::Task<> PluginController::sendPluginConnectionUpdate(std::int64_t composableId,
                                                           ComposableVersionState versionState) {
  plugin_controller::log().finer("sending plugin connection update for c-" + std::to_string(composableId));
  const state::WorkGuard guard = this->guard();
  std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(ref().container(), cacheDatabaseProvider);
  // A stale notice is dropped quietly, while a handshake in the same position throws, because
  // there an add-on waits for an answer.
  if (guard.stale()) co_return;
  const std::optional<ComposableWrapper> cached = db->composableWrappers().get(composableId);
  if (!cached) throw std::runtime_error("composable not found");
  const Composable composable = Composable::fromJson(Json::parse(cached->data));
  // Tested after the wait, since postComposableVersionUpdated() dereferences the initialised state
  // without a test of its own.
  if (state().initialisedOrNull()) postComposableVersionUpdated(composable, versionState);
}

void PluginController::postComposableVersionUpdated(const Composable& composable,
                                                    const ComposableVersionState& versionState) {
  // The receivers are fixed now: an add-on that connects later gets nothing of this change.
  std::vector<PluginConnection> receivers;
  for (const PluginConnection& c : state().initialisedOrNull()->connections) {
    // Entries that are still connecting have reported no port, so a notice could not reach them.
    if (c.connected() && c.composableId() == composable.id) receivers.push_back(c);
  }
  if (receivers.empty()) return;
  const PluginMessageHandlers handlers = ref().read(pluginMessageHandlersProvider);
  ComposableVersionUpdatedNotifier notifier;
  // An infoResult handler takes the place of the built-in one; when it is not set,
  // generateInfoResult() fills the record.
  notifier.infoResult = handlers.infoResult
                            ? handlers.infoResult(composable.name, versionState)
                            : generateInfoResult(composable.name, versionState, ref().read(clockProvider)->now());
  // Written once, so every receiver gets the same bytes.
  const QByteArray json = writeOutboundMessage(
      OutboundHandler::composable(OutboundComposableJdi::composableVersionUpdatedNotifier(std::move(notifier))));
  // Every notice is launched on its own, so an add-on that is slow or gone does not hold up the
  // others.
  for (const PluginConnection& receiver : receivers) launch(postNotice(receiver, json), "plugin_controller");
}

QCoro::Task<> PluginController::postNotice(PluginConnection receiver, QByteArray json) {
  // Not tested for null: the caller passes only connected entries. Receiver and JSON come by value
  // because the notice runs on after the caller's list is gone.
  const auto* to = receiver.as<PluginConnectionConnected>();
  plugin_controller::log().finer("sending composable version update to " + receiver.toString() + " " +
                                 std::to_string(to->pluginPort));
  plugin_controller::log().info("sending plugin connection update for " + json.toStdString() + " to " +
                                receiver.toString());
  std::string failure;
  try {
    // The port comes from the add-on and is checked before the cast to 16 bits, which would turn
    // 70000 into 4464. The throw is caught below and ends as a warning, like a failed send.
    if (to->pluginPort < 1 || to->pluginPort > 65535) throw std::runtime_error("no such port");
    co_await postAddonNotice(static_cast<std::uint16_t>(to->pluginPort), json, kNoticeTimeout);
    plugin_controller::log().finest("sent composable version update to " + receiver.toString());
    co_return;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // A closed Blender is no fault of ours; its heartbeats stop and the check drops it.
  plugin_controller::log().warning("composable version update to " + receiver.toString() + " failed: " + failure);
}

// Read anew for each message and each notice, so the handlers are not stored in the controller.
const state::Provider<PluginMessageHandlers> pluginMessageHandlersProvider(
    "pluginMessageHandlersProvider", [](state::Ref&) { return defaultPluginMessageHandlers(); },
    state::Lifetime::KeepAlive);

const state::NotifierProvider<PluginController> pluginControllerProvider("pluginControllerProvider",
                                                                         state::Lifetime::KeepAlive);

}  // namespace vorlane
