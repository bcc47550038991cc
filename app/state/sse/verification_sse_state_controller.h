#pragma once

// The verification stream of a QR-code sign-in: while the sign-in waits for the phone, one event
// stream subscribed to the login token's updates, which it hands to the sign-in state machine.
// Every change of the sign-in state replaces the holder (closing its stream).

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "app/data_models/sse/rig_subscription.h"
#include "app/data_models/sse/sse_event.h"
#include "app/platform/sse_client.h"
#include "app/state/container.h"
#include "app/state/sse/sse_event_reader.h"
#include "app/state/sse/sse_reconnect.h"
#include "app/state/sse/sse_state.h"
#include "app/utils/instant.h"

namespace vorlane {

class VerificationSSEStateController final : public state::StateHolder<SSEState> {
 public:
  static constexpr int kMaxAttempts = SseReconnect::kMaxAttempts;
  // After the last attempt failed, a new run starts this much later while sign-in still waits.
  static constexpr std::chrono::seconds kRestartAfterFinalFailure{30};

  ~VerificationSSEStateController() override;

  const std::string& loginTokenUid() const { return loginTokenUid_; }

  void retry();
  void dispose();

  // The one subscription, and the request address it makes at `base`.
  static RigSubscription subscriptionFor(const std::string& loginTokenUid, const std::string& loginToken);
  static QUrl streamUrl(const QUrl& base, const std::vector<RigSubscription>& subscriptions);

 protected:
  SSEState build() override;

 private:
  // Opens a stream; the caller publishes connecting.
  void openStream();
  void onBlock(const SseBlock& block);
  void onError(const std::string& message);
  void onLoginTokenUpdate(const SSEEvent& event);
  std::unique_ptr<SseReconnect> newRun();

  std::string loginTokenUid_;
  std::string loginToken_;
  std::uint64_t timers_ = 0;  // the restart after a final failure: an older turn's does nothing
  std::unique_ptr<SseReconnect> reconnect_;
  std::unique_ptr<SseClient> client_;
  SseEventReader reader_{"verification_sse_controller"};
  bool disposed_ = false;
};

extern const state::NotifierProvider<VerificationSSEStateController> verificationSseStateProvider;

}  // namespace vorlane
