/*
 * Watches one login token over a server-sent event stream and turns its events into a state of two
 * parts, the connection and the answer. build() prepares the reconnect run and opens the stream;
 * events then go to onEvent(), while heartbeats and failures go to reconnect_, whose hooks lead
 * back to onError(), retry() or a rebuilt holder. After a final failure a delayed restart begins a
 * new run. The disposed_ flag and the timers_ count keep late callbacks from acting on a holder
 * that is finished.
 */
#include "app/state/auth/verification_sse_state_controller.h"

#include <QCoreApplication>

#include <stdexcept>

#include "app/state/platform/clock_providers.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/platform/sse_client_provider.h"
#include "app/utils/async.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace verification_sse {
namespace {

Logger& log() { return Logger::get("verification_sse_controller"); }

constexpr const char* kPath = "/_rig/v1/connection/sse";

// Waits on the application's delay, then acts only if the holder lives and no later turn began.
QCoro::Task<> after(std::shared_ptr<Delay> delay, Duration wait, std::weak_ptr<void> alive, const std::uint64_t* timers,
                    std::uint64_t turn, std::function<void()> then) {
  co_await delay->wait(wait);
  // The order matters: timers points into the holder, so it may be read only once the holder is
  // known to live.
  if (alive.expired() || *timers != turn) co_return;
  then();
}

}  // namespace
}  // namespace verification_sse

// dispose() may already have run through the onDispose hook; its flag makes this second call do
// nothing.
VerificationSSEStateController::~VerificationSSEStateController() { dispose(); }

RigSubscription VerificationSSEStateController::subscriptionFor(const std::string& loginTokenUid,
                                                                const std::string& loginToken) {
  // Both values go into one filter, so the subscription names the uid and the token together.
  Json filter = Json::object();
  filter["correlation_id"] = loginTokenUid;
  filter["login_token"] = loginToken;
  return RigSubscription{"login-token-update", {filter}};
}

QUrl VerificationSSEStateController::streamUrl(const QUrl& base, const std::vector<RigSubscription>& subscriptions) {
  return SseStream::url(base, verification_sse::kPath, subscriptions);
}

VerificationSSEState VerificationSSEStateController::build() {
  ref().onDispose([this] { dispose(); });
  // Must precede openStream(), which calls reconnect_->subscribed() and hands out a heartbeat
  // callback that uses it.
  reconnect_ = newRun();
  openStream();
  return {SSEState::connecting(), std::nullopt};
}

std::unique_ptr<SseReconnect> VerificationSSEStateController::newRun() {
  // The first hook sends a missing heartbeat down the same path as a stream error, so it counts as
  // a failed attempt; the last opens the stream again.
  return std::make_unique<SseReconnect>(ref().read(clockProvider), ref().read(delayProvider),
                                        ref().read(sseJitterProvider),
                                        SseReconnect::Hooks{[this] { onError("no heartbeat within 30 s"); },
                                                            [this] {
                                                              verification_sse::log().warning("heart beat missing");
                                                              // A fresh holder for the same token opens a new stream.
                                                              ref().invalidateSelf();
                                                            },
                                                            [this] { retry(); }});
}

void VerificationSSEStateController::openStream() {
  verification_sse::log().info("starting sse subscription");
  std::unique_ptr<SseClient> client = ref().read(sseClientFactoryProvider)();
  const QUrl base = ref().read(serviceConfigProvider).sseUrl;
  const QUrl url = streamUrl(base, {subscriptionFor(loginTokenUid_, loginToken_)});
  std::weak_ptr<void> alive = aliveToken();
  stream_.open(
      std::move(client), base, url,
      {[this, alive] { return !alive.expired() && !disposed_; }, [this] { reconnect_->heartbeat(); },
       [this](const SSEEvent& event) { onEvent(event); }, [this](const SseError& error) { onError(error.message); }});
  reconnect_->subscribed();
}

// A subscription confirmation needs no action and is passed over silently; other unexpected types
// are reported.
void VerificationSSEStateController::onEvent(const SSEEvent& event) {
  if (event.is<sse_event::RigConnectionCreate>()) {
    setStream(SSEState::connected());
  } else if (event.is<sse_event::LoginTokenUpdate>()) {
    onLoginTokenUpdate(event);
  } else if (!event.is<sse_event::SubscriptionSet>()) {
    // Nothing else is subscribed here.
    stream_.reportOnce("unhandled " + std::string(event.type()), "unhandled " + event.toString());
  }
}

void VerificationSSEStateController::onLoginTokenUpdate(const SSEEvent& event) {
  const auto& update = event.as<sse_event::LoginTokenUpdate>()->data;
  // Only the token this holder watches may move sign-in on.
  if (update.uid != loginTokenUid_ || update.correlationId != loginTokenUid_) {
    verification_sse::log().warning("dropped a login-token-update for another login token");
    return;
  }
  // Tests whether an answer is present, not its value: after a false, a later true changes
  // nothing.
  if (state().verified) return;
  setState({state().stream, update.verified});
}

// Stream errors and missing heartbeats both end here, and reconnect_ decides whether another
// attempt follows. If so, nothing is scheduled in this method; the run's own hook calls retry().
void VerificationSSEStateController::onError(const std::string& message) {
  verification_sse::log().severe("failed to connect to SSE " + message);
  const SseReconnect::Failure failure = reconnect_->failed();
  if (failure.final) {
    verification_sse::log().info("Max attempts reached (" + std::to_string(kMaxAttempts) + "). error=" + message +
                                 ". ");
    setStream(SSEState::error(true));
    // Sign-in still waits: a fresh run later rather than a dead code.
    const std::uint64_t turn = ++timers_;
    launch(verification_sse::after(ref().read(delayProvider),
                                   std::chrono::duration_cast<Duration>(kRestartAfterFinalFailure), aliveToken(),
                                   &timers_, turn,
                                   [this] {
                                     // The old run has reached its final failure, so a new one
                                     // must be in place before retry() opens a stream that reports
                                     // to it.
                                     reconnect_ = newRun();
                                     retry();
                                   }),
           "verification stream restart");
    return;
  }
  setStream(SSEState::error(false));
  verification_sse::log().info("Attempt (" + std::to_string(failure.attempt) + "/" + std::to_string(kMaxAttempts) +
                               ") failed. Retrying in " + std::to_string(failure.wait.count()) +
                               " ms. error=" + message + ". ");
}

void VerificationSSEStateController::retry() {
  // A retry that comes after disposal must not open a stream that nobody would close.
  if (disposed_) return;
  verification_sse::log().info("retrying sse subscription");
  stream_.drop();
  setStream(SSEState::connecting());
  openStream();
}

void VerificationSSEStateController::dispose() {
  if (disposed_) return;
  // Set first, so that the stream's liveness callback already answers false during the rest of the
  // teardown.
  disposed_ = true;
  ++timers_;
  // Null if the holder is destroyed without having been built.
  if (reconnect_) reconnect_->cancel();
  // The client may be in one of its own callbacks, so it goes on a later turn.
  stream_.closeLater();
  verification_sse::log().finer("disposing controller");
}

const state::NotifierFamily<VerificationSSEStateController, VerificationKey> verificationSseStateProvider(
    "verificationSseStateProvider");

}  // namespace vorlane
