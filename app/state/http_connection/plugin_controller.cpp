#include "app/state/http_connection/plugin_controller.h"

#include <QRandomGenerator>
#include <QTimer>

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/bridge/addon_notice_client.h"
#include "app/state/await_async.h"
#include "app/state/platform/monotonic_clock_provider.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/state/version/version_controller.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace {

Logger& pluginLog() { return Logger::get("plugin_controller"); }

const Json& pluginMember(const Json& object, const char* key) {
  if (!object.is_object()) throw std::runtime_error("expected a JSON object");
  const auto it = object.find(key);
  if (it == object.end()) throw std::runtime_error(std::string("missing \"") + key + "\"");
  return *it;
}

std::string pluginText(const Json& object, const char* key) {
  const Json& v = pluginMember(object, key);
  if (!v.is_string()) throw std::runtime_error(std::string("\"") + key + "\": expected a string");
  return v.get<std::string>();
}

Json pluginOutbound(const char* family, const char* key, Json data) {
  Json event = Json::object();
  event["data"] = std::move(data);
  event["key"] = key;
  Json out = Json::object();
  out["event"] = std::move(event);
  out["jdi_key"] = family;
  return out;
}

}  // namespace

PluginController::PluginController() : heartbeatTimer_(std::make_unique<QTimer>()) {
  heartbeatTimer_->setInterval(1000);
  QObject::connect(heartbeatTimer_.get(), &QTimer::timeout, [this] {
    guardedCall("plugin_controller", [this] { checkHeartBeats(); });
  });
}

PluginController::~PluginController() = default;

PluginState PluginController::build() {
  clock_ = ref().read(monotonicClockProvider);
  // Started from the loop: the holder is published first, and a failed start leaves it
  // uninitialised.
  QTimer::singleShot(0, heartbeatTimer_.get(), [this] { startAppServer(); });
  return PluginState::uninitialised();
}

void PluginController::startAppServer() {
  pluginLog().finer("initializing app server");
  std::uint16_t port = 0;
  try {
    port = bindAppServer();
  } catch (...) {
    reportUncaught(std::current_exception(), "plugin_controller");
    return;
  }
  pluginLog().info("App Server running on IP : 127.0.0.1:" + std::to_string(port) + " ");
  setState(PluginState::initialised(std::nullopt, port, PluginConnections{}));
  heartbeatTimer_->start();
}

std::uint16_t PluginController::bindAppServer() {
  const std::shared_ptr<PreferencesStore> prefs = ref().read(preferencesProvider);
  std::optional<std::uint16_t> candidate;
  if (const std::optional<std::int64_t> stored = prefs->getInt(kPortKey); stored && *stored >= 1 && *stored <= 65535) {
    candidate = static_cast<std::uint16_t>(*stored);
  }
  bool drawn = false;
  int draws = 0;
  // Listening is the test: no other program can take the port between a test and the bind.
  for (;;) {
    if (!candidate) {
      if (draws == kMaxPortDraws) {
        throw std::runtime_error("no free port for the add-on endpoint after " + std::to_string(draws) + " draws");
      }
      ++draws;
      candidate = static_cast<std::uint16_t>(9000 + QRandomGenerator::global()->bounded(1000));
      drawn = true;
    }
    auto server = std::make_unique<AddonHttpServer>(
        [this](AddonHttpRequest request) { return handleHttpRequest(std::move(request)); });
    const auto failure = server->listenOn(*candidate);
    if (!failure) {
      appServer_ = std::move(server);
      if (drawn) prefs->setInt(kPortKey, *candidate);
      return *candidate;
    }
    if (failure->error != QAbstractSocket::AddressInUseError && failure->error != QAbstractSocket::SocketAccessError) {
      throw std::runtime_error("add-on endpoint: " + failure->text.toStdString());
    }
    pluginLog().fine("port " + std::to_string(*candidate) + " not available: " + failure->text.toStdString());
    candidate.reset();
  }
}

void PluginController::dispose() {
  pluginLog().fine("closing app server");
  if (!state().initialisedOrNull()) return;
  heartbeatTimer_->stop();
  if (appServer_) appServer_->close();
}

const PluginStateInitialised& PluginController::requireInitialised() const {
  const PluginStateInitialised* s = state().initialisedOrNull();
  if (!s) throw std::runtime_error("unhandled " + state().toString());
  return *s;
}

// Requests.

AddonHttpReply PluginController::respondToHttpRequest(const HTTPResponse& response) {
  return response.match(
      [](const HTTPResponseJson& r) { return AddonHttpReply::json(QByteArray::fromStdString(r.response.dump())); },
      [](const HTTPResponseError& r) { return AddonHttpReply::text(200, QByteArray::fromStdString(r.message)); });
}

QCoro::Task<AddonHttpReply> PluginController::handleHttpRequest(AddonHttpRequest request) {
  if (request.path == QStringLiteral("/health")) {
    pluginLog().finest("health check request");
    co_return AddonHttpReply::text(200, "VORLANE_IS_ALIVE");
  }
  std::string failure;
  try {
    const HTTPResponse response = co_await handleMessage(std::move(request.body));
    AddonHttpReply reply = respondToHttpRequest(response);
    co_return reply;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown failure";
  }
  pluginLog().severe("error handling request " + failure);
  co_return AddonHttpReply::text(501, kFailureText);
}

QCoro::Task<HTTPResponse> PluginController::handleMessage(QByteArray body) {
  // The parser refuses malformed UTF-8 and names the position of what it cannot read.
  const Json message = Json::parse(body.toStdString());
  if (!message.is_object()) throw std::runtime_error("expected a JSON object, got " + std::string(message.type_name()));
  const std::string family = pluginText(message, "jdi_key");
  if (family == "dummy") co_return HTTPResponse::error("unhandled message type InboundHandler.dummy()");
  if (family != "ConnectionJdi" && family != "TakeJdi" && family != "ComposableJdi") {
    throw std::runtime_error("Invalid union type \"" + family + "\"!");
  }
  const Json& event = pluginMember(message, "event");
  const std::string key = pluginText(event, "key");
  const Json& data = pluginMember(event, "data");
  const PluginMessageHandlers handlers = ref().read(pluginMessageHandlersProvider);
  if (family == "ConnectionJdi" && key == "connection_request") co_return co_await handleConnectionRequest(data);
  if (family == "ConnectionJdi" && key == "heartbeat_request") co_return handleHeartbeatRequest(data);
  if (family == "TakeJdi" && key == "take_feed_request") co_return co_await routeTo(handlers.takeFeed, "take feed", data);
  if (family == "ComposableJdi" && key == "composable_info_request") {
    co_return co_await routeTo(handlers.composableInfo, "composable information", data);
  }
  if (family == "ComposableJdi" && key == "composable_save_request") {
    co_return co_await routeTo(handlers.composableSave, "composable saving", data);
  }
  throw std::runtime_error("Invalid union type \"" + key + "\"!");
}

QCoro::Task<HTTPResponse> PluginController::routeTo(PluginMessageHandlers::Handler handler, std::string what, Json data) {
  requireInitialised();
  if (!handler) co_return HTTPResponse::error(what + " is not available in this version of Vorlane Hub");
  HTTPResponse response = co_await handler(*this, std::move(data));
  co_return response;
}

// Connections.

QCoro::Task<HTTPResponse> PluginController::handleConnectionRequest(Json data) {
  requireInitialised();
  const state::WorkGuard guard = this->guard();
  const std::string connectionId = pluginText(data, "connection_id");
  const std::string composableUid = pluginText(data, "composable_uid");
  const Json& portValue = pluginMember(data, "plugin_port");
  if (!portValue.is_number()) throw std::runtime_error("\"plugin_port\": expected a number");
  // Checked before the cast: a real out of range has no integer value.
  const double port = portValue.get<double>();
  if (!(port >= 1 && port < 65536)) throw std::runtime_error("\"plugin_port\": not a port");
  const std::int64_t pluginPort = static_cast<std::int64_t>(port);

  std::optional<PluginConnection> found;
  if (const PluginConnection* f = requireInitialised().connections.findId(connectionId)) found = *f;
  const PackageInfo package = ref().read(packagenInfoStateProvider);
  std::int64_t composableId = 0;
  PluginSoftwarePlatform platform;
  if (!found) {
    pluginLog().info("connection c-[" + connectionId + "] does not exist ");
    const std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(ref().container(), cacheDatabaseProvider);
    if (guard.stale()) throw std::runtime_error("endpoint closed");
    const std::optional<ComposableWrapper> record = db->composableWrappers().getByUid(composableUid);
    if (!record) throw std::runtime_error("composable not found");
    composableId = record->id;
  } else {
    pluginLog().info("connection " + connectionId + " found");
    composableId = found->composableId();
    if (found->connected()) platform = found->platform();
  }
  lastHeartbeats_[connectionId] = clock_->now();
  // The table as it is now, after the waits: what others changed meanwhile stays. Any entry of
  // this id goes, so two requests of one id leave one entry.
  const PluginConnections table = requireInitialised().connections.withoutId(connectionId).with(
      PluginConnectionConnected{platform, connectionId, composableId, pluginPort});
  setState(state().withConnections(table));

  Json response = Json::object();
  response["accepted"] = true;
  response["hub_version"] = package.version + " (" + package.buildNumber + ")";
  response["compositor_version"] = kCompositorVersion;
  response["connection_id"] = connectionId;
  co_return HTTPResponse::json(pluginOutbound("ConnectionJdi", "connection_response", std::move(response)));
}

HTTPResponse PluginController::handleHeartbeatRequest(Json data) {
  const PluginStateInitialised& s = requireInitialised();
  const std::string connectionId = pluginText(data, "connection_id");
  const PluginConnection* entry = s.connections.findId(connectionId);
  if (!entry || !entry->connected()) {
    pluginLog().warning("received heartbeat from an unknown connection " + connectionId);
    return HTTPResponse::error("unknown connection, try reconnecting");
  }
  lastHeartbeats_[connectionId] = clock_->now();
  Json response = Json::object();
  response["message"] = ":heartbeat:";
  return HTTPResponse::json(pluginOutbound("ConnectionJdi", "heartbeat_response", std::move(response)));
}

void PluginController::checkHeartBeats() {
  const PluginStateInitialised* s = state().initialisedOrNull();
  if (!s) return;
  const std::chrono::microseconds now = clock_->now();
  std::vector<PluginConnection> expired;
  for (const PluginConnection& c : s->connections) {
    if (!c.connected()) continue;
    const auto last = lastHeartbeats_.find(c.connectionId());
    if (last == lastHeartbeats_.end() || now - last->second > kHeartbeatLimit) expired.push_back(c);
  }
  if (expired.empty()) return;
  PluginConnections table = s->connections;
  for (const PluginConnection& c : expired) {
    lastHeartbeats_.erase(c.connectionId());
    table = table.withoutId(c.connectionId());
  }
  pluginLog().warning("expiredConnections=" + PluginConnections(expired).toString());
  setState(state().withConnections(std::move(table)));
}

void PluginController::addConnecting(std::string connectionId, std::int64_t composableId) {
  requireInitialised();
  setState(state().withConnections(
      state().initialisedOrNull()->connections.with(PluginConnectionConnecting{{}, std::move(connectionId), composableId})));
}

void PluginController::removeConnection(const std::string& connectionId) {
  const PluginStateInitialised* s = state().initialisedOrNull();
  if (!s) return;
  setState(state().withConnections(s->connections.withoutId(connectionId)));
}

void PluginController::setLaunchError(std::optional<PluginError> error) {
  requireInitialised();
  setState(state().withError(std::move(error)));
}

// Notices.

QCoro::Task<> PluginController::sendPluginConnectionUpdate(std::int64_t composableId, ComposableVersionState versionState) {
  pluginLog().finer("sending plugin connection update for c-" + std::to_string(composableId));
  const state::WorkGuard guard = this->guard();
  std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(ref().container(), cacheDatabaseProvider);
  if (guard.stale()) co_return;
  const std::optional<ComposableWrapper> cached = db->composableWrappers().get(composableId);
  if (!cached) throw std::runtime_error("composable not found");
  const Composable composable = Composable::fromJson(Json::parse(cached->data));
  if (state().initialisedOrNull()) postComposableVersionUpdated(composable, versionState);
}

void PluginController::postComposableVersionUpdated(const Composable& composable, const ComposableVersionState& versionState) {
  // The receivers are fixed now: an add-on that connects later gets nothing of this change.
  std::vector<PluginConnection> receivers;
  for (const PluginConnection& c : state().initialisedOrNull()->connections) {
    if (c.connected() && c.composableId() == composable.id) receivers.push_back(c);
  }
  if (receivers.empty()) return;
  const PluginMessageHandlers handlers = ref().read(pluginMessageHandlersProvider);
  if (!handlers.infoResult) {
    pluginLog().warning("no info result for notices yet: nothing sent for c-" + std::to_string(composable.id));
    return;
  }
  Json notifier = Json::object();
  notifier["info_result"] = handlers.infoResult(composable.name, versionState);
  const QByteArray json = QByteArray::fromStdString(
      pluginOutbound("ComposableJdi", "composable_version_updated_notifier", std::move(notifier)).dump());
  for (const PluginConnection& receiver : receivers) launch(postNotice(receiver, json), "plugin_controller");
}

QCoro::Task<> PluginController::postNotice(PluginConnection receiver, QByteArray json) {
  const auto* to = receiver.as<PluginConnectionConnected>();
  pluginLog().finer("sending composable version update to " + receiver.toString() + " " + std::to_string(to->pluginPort));
  pluginLog().info("sending plugin connection update for " + json.toStdString() + " to " + receiver.toString());
  std::string failure;
  try {
    if (to->pluginPort < 1 || to->pluginPort > 65535) throw std::runtime_error("no such port");
    co_await postAddonNotice(static_cast<std::uint16_t>(to->pluginPort), json, kNoticeTimeout);
    pluginLog().finest("sent composable version update to " + receiver.toString());
    co_return;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // A closed Blender is no fault of ours; its heartbeats stop and the check drops it.
  pluginLog().warning("composable version update to " + receiver.toString() + " failed: " + failure);
}

}  // namespace vorlane
