#pragma once

// The signed-in account's event stream: 13 subscriptions for the account and the selected
// workspace, one connection at a time, heartbeats watched and failures retried by the shared
// reconnect rules, and each record update handed to the holder that owns the record. A change of
// the selected workspace, a sign-out or a silent connection replaces the holder; a replaced holder
// opens nothing, arms nothing and hands nothing over.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QUrl>

#include "app/data_models/sse/rig_subscription.h"
#include "app/platform/identity_service.h"
#include "app/platform/sse_client.h"
#include "app/state/common/sse_reconnect.h"
#include "app/state/common/sse_state.h"
#include "app/state/common/sse_stream.h"
#include "app/state/container.h"
#include "app/utils/json.h"

namespace vorlane {

class MeState;
class SSEEvent;

class SSEStateController final : public state::StateHolder<SSEState> {
 public:
  static constexpr int kMaxAttempts = SseReconnect::kMaxAttempts;

  SSEStateController() = default;
  ~SSEStateController() override;

  std::optional<std::int64_t> workspaceId() const { return workspaceId_; }

  void start();
  void retry();
  void dispose();

  // The 13 subscriptions in the gateway's order; a selected workspace adds its filter last to the
  // rows of workspace records.
  static std::vector<RigSubscription> subscriptionsFor(const std::string& runId, const std::string& creatorUid,
                                                       std::int64_t creatorId, const std::string& idToken,
                                                       std::optional<std::int64_t> workspaceId);
  // The list as one percent-encoded query component.
  static QUrl streamUrl(const QUrl& base, const std::vector<RigSubscription>& subscriptions);

 protected:
  SSEState build() override;

 private:
  friend struct SseStateControllerAccess;

  void onMe(const MeState& me);
  void openSoon();
  void subscribe(const QString& idToken);
  void onEvent(const SSEEvent& event);
  void onFailure(const std::string& text);
  void dispatch(const SSEEvent& event);
  bool ownWorkspace(std::int64_t workspaceId);
  bool live() const;

  std::optional<std::int64_t> workspaceId_;
  std::int64_t creatorId_ = 0;
  std::string creatorUid_;
  IdentityUserPtr firebaseUser_;
  std::unique_ptr<SseReconnect> reconnect_;

  state::Subscription persistedListenerSub_;
  state::WorkTurns opens_;
  SseStream stream_{"sse_controller"};
  bool disposed_ = false;
  // The gateway refused the token: the next open asks for a new one, once until a connection holds.
  bool renewToken_ = false;
  bool tokenRenewed_ = false;
};

extern const state::NotifierProvider<SSEStateController> sseStateProvider;

}  // namespace vorlane
