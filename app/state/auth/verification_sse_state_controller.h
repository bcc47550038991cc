#pragma once

// The verification stream of a QR-code sign-in: one holder per login token, whose event stream is
// subscribed to that token's updates; it publishes the phone's answer, which the sign-in state
// machine follows while its code is shown. Nothing observing it, the holder goes with its stream.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/data_models/sse/rig_subscription.h"
#include "app/data_models/sse/sse_event.h"
#include "app/platform/sse_client.h"
#include "app/state/common/sse_reconnect.h"
#include "app/state/common/sse_state.h"
#include "app/state/common/sse_stream.h"
#include "app/state/container.h"
#include "app/utils/instant.h"

namespace vorlane {

// The login token whose approval a verification stream waits for.
struct VerificationKey {
  std::string loginTokenUid;
  std::string loginToken;
  bool operator==(const VerificationKey&) const = default;
};

// Where the stream stands, and the phone's answer once one came for the token: approved (true)
// or expired (false). The first answer stays.
struct VerificationSSEState {
  SSEState stream;
  std::optional<bool> verified;
  bool operator==(const VerificationSSEState&) const = default;
};

class VerificationSSEStateController final : public state::StateHolder<VerificationSSEState> {
 public:
  static constexpr int kMaxAttempts = SseReconnect::kMaxAttempts;
  // After the last attempt failed, a new run starts this much later while sign-in still waits.
  static constexpr std::chrono::seconds kRestartAfterFinalFailure{30};

  explicit VerificationSSEStateController(const VerificationKey& key)
      : loginTokenUid_(key.loginTokenUid), loginToken_(key.loginToken) {}
  ~VerificationSSEStateController() override;

  const std::string& loginTokenUid() const { return loginTokenUid_; }

  void retry();
  void dispose();

  // The one subscription, and the request address it makes at `base`.
  static RigSubscription subscriptionFor(const std::string& loginTokenUid, const std::string& loginToken);
  static QUrl streamUrl(const QUrl& base, const std::vector<RigSubscription>& subscriptions);

 protected:
  VerificationSSEState build() override;

 private:
  // Opens a stream; the caller publishes connecting.
  void openStream();
  void onEvent(const SSEEvent& event);
  void onError(const std::string& message);
  void onLoginTokenUpdate(const SSEEvent& event);
  void setStream(SSEState stream) { setState({std::move(stream), state().verified}); }
  std::unique_ptr<SseReconnect> newRun();

  std::string loginTokenUid_;
  std::string loginToken_;
  std::uint64_t timers_ = 0;  // the restart after a final failure: an older turn's does nothing
  std::unique_ptr<SseReconnect> reconnect_;
  SseStream stream_{"verification_sse_controller"};
  bool disposed_ = false;
};

extern const state::NotifierFamily<VerificationSSEStateController, VerificationKey> verificationSseStateProvider;

}  // namespace vorlane

template <>
struct std::hash<vorlane::VerificationKey> {
  std::size_t operator()(const vorlane::VerificationKey& k) const {
    return std::hash<std::string>()(k.loginTokenUid) * 31 + std::hash<std::string>()(k.loginToken);
  }
};
