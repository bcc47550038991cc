#pragma once

// The local endpoint of the Blender add-ons. It serves on 127.0.0.1 at the port kept in
// "app_port", keeps the table of add-on connections alive by their heartbeats, answers their
// messages through the handlers below, and tells the add-ons of a composable of every change of
// its version.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "app/bridge/addon_http_server.h"
#include "app/data_models/composables/composable.h"
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_info_request.h"
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_info_result.h"
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_save_request.h"
#include "app/data_models/three_d_interface/connection_jdi/data_classes/connection_request.h"
#include "app/data_models/three_d_interface/connection_jdi/data_classes/heart_beat_request.h"
#include "app/data_models/three_d_interface/take_jdi/data_classes/take_feed_request.h"
#include "app/platform/program_launch.h"
#include "app/state/composables/composable_version_state.h"
#include "app/state/container.h"
#include "app/state/http_connection/http_response.h"
#include "app/state/http_connection/plugin_state.h"
#include "app/utils/monotonic_clock.h"

class QTimer;

namespace vorlane {

class PluginController;

// The handlers of the add-on messages that other parts of the bridge answer, and the info
// result that notices carry. A message whose handler is not given is answered with a text
// saying so; notices carry the info result of the scene information unless another is given.
struct PluginMessageHandlers {
  template <typename Request>
  using Handler = std::function<QCoro::Task<HTTPResponse>(PluginController&, Request request)>;
  Handler<TakeFeedRequest> takeFeed;
  Handler<ComposableInfoRequest> composableInfo;
  Handler<ComposableSaveRequest> composableSave;
  // The info result of a composable's version state, as notices and info answers carry it.
  std::function<ComposableInfoResult(const std::string& composableName, const ComposableVersionState& state)>
      infoResult;
};

// The handlers the application answers with (plugin_request_handlers.cpp).
PluginMessageHandlers defaultPluginMessageHandlers();

extern const state::Provider<PluginMessageHandlers> pluginMessageHandlersProvider;

class PluginController : public state::StateHolder<PluginState> {
 public:
  static constexpr char kPortKey[] = "app_port";
  static constexpr char kFailureText[] = "Unknown error occured during handling of the request";
  static constexpr int kMaxPortDraws = 100;
  static constexpr std::chrono::microseconds kHeartbeatLimit{3'000'000};
  static constexpr std::chrono::milliseconds kNoticeTimeout{5000};

  PluginController();
  ~PluginController() override;

  // Reads the composable from the local cache (failing with "composable not found" when it has
  // none) and starts a notice to each add-on connected to it; does not wait for their answers.
  QCoro::Task<> sendPluginConnectionUpdate(std::int64_t composableId, ComposableVersionState versionState);

  // Starts Blender on the blend file with the endpoint's port and a new connection id, and shows
  // it `connecting` until its add-on connects. Returns once it is started; its end drops the entry
  // and, when it failed, publishes the error with its kept log. Fails with "uninitialised".
  void openBlenderScene(const QString& blendFile, const QString& blenderExecutable, std::int64_t composableId);

  // A Blender the application starts for a composable, until its add-on connects.
  void addConnecting(std::string connectionId, std::int64_t composableId);
  // Drops the entry of a connection id, whichever its variant.
  void removeConnection(const std::string& connectionId);
  // The last failed Blender launch, or none.
  void setLaunchError(std::optional<PluginError> error);

  // Drops the connected add-ons silent for more than the limit; run every second.
  void checkHeartBeats();
  // Stops the heartbeat check and the server; the table and Blender are left as they are.
  void dispose();

  // One HTTP request, from start to the reply.
  QCoro::Task<AddonHttpReply> handleHttpRequest(AddonHttpRequest request);
  static AddonHttpReply respondToHttpRequest(const HTTPResponse& response);

  QCoro::Task<HTTPResponse> handleConnectionRequest(ConnectionRequest request);
  HTTPResponse handleHeartbeatRequest(HeartBeatRequest request);

  // The container the message handlers read the application's state from.
  state::Container& handlerContainer() { return ref().container(); }

 protected:
  PluginState build() override;
  // Starts the posts to the connected add-ons of the composable.
  virtual void postComposableVersionUpdated(const Composable& composable, const ComposableVersionState& versionState);

 private:
  void startAppServer();
  // Binds the server: the stored port, else drawn ones; the port bound.
  std::uint16_t bindAppServer();
  QCoro::Task<HTTPResponse> handleMessage(QByteArray body);
  template <typename Request>
  QCoro::Task<HTTPResponse> routeTo(PluginMessageHandlers::Handler<Request> handler, std::string what, Request request);
  const PluginStateInitialised& requireInitialised() const;
  static QCoro::Task<> postNotice(PluginConnection receiver, QByteArray json);
  void endBlenderLaunch(const std::string& connectionId, const QString& runningLog, const ProgramLaunchEnd& end);
  // One line per refusal, at most one a second per reason, saying how many it passed over.
  void logRefusal(const AddonRefusal& refusal);

  std::unique_ptr<AddonHttpServer> appServer_;
  std::unique_ptr<QTimer> heartbeatTimer_;
  std::shared_ptr<MonotonicClock> clock_;
  std::map<std::string, std::chrono::microseconds> lastHeartbeats_;
  struct RefusalLine {
    std::chrono::microseconds at{};
    int passedOver = 0;
  };
  std::map<std::string, RefusalLine> refusalLines_;  // by reason: the last line logged
  // The running Blenders by connection id; they are left running when the holder goes.
  std::map<std::string, std::unique_ptr<ProgramLaunch>> launches_;
};

extern const state::NotifierProvider<PluginController> pluginControllerProvider;

}  // namespace vorlane
