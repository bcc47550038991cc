/*
 * Runs the watchdog and back-off timers of a reconnect policy on generation counters. arm() raises
 * a counter and starts a coroutine that remembers the new value; after the wait it calls its hook
 * only if the counter still exists and still holds that value. Raising a counter therefore disarms
 * earlier timers without ending their waits, which is how failed() and cancel() stop them.
 */
#include "app/state/common/sse_reconnect.h"

#include <algorithm>
#include <random>

#include "app/state/platform/clock_providers.h"
#include "app/utils/async.h"

namespace vorlane {

namespace sse_reconnect {
namespace {

QCoro::Task<> runTimer(std::shared_ptr<Delay> delay, Duration wait, std::weak_ptr<std::uint64_t> generation,
                       std::uint64_t mine, std::function<void()> then) {
  co_await delay->wait(wait);
  const auto live = generation.lock();
  if (!live || *live != mine) co_return;
  then();
}

}  // namespace
}  // namespace sse_reconnect

const state::Provider<SseJitter> sseJitterProvider(
    "sseJitterProvider",
    [](state::Ref&) -> SseJitter {
      // Copies of the returned function share this engine, so they continue one random sequence
      // instead of repeating it.
      auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
      return [engine] { return std::uniform_real_distribution<double>(0.5, 1.0)(*engine); };
    },
    state::Lifetime::KeepAlive);

SseReconnect::SseReconnect(std::shared_ptr<Clock> clock, std::shared_ptr<Delay> delay, SseJitter jitter, Hooks hooks)
    : clock_(std::move(clock)), delay_(std::move(delay)), jitter_(std::move(jitter)), hooks_(std::move(hooks)) {}

SseReconnect::~SseReconnect() { cancel(); }

std::chrono::milliseconds SseReconnect::waitFor(int attempt, double factor) {
  const double f = std::clamp(factor, 0.5, 1.0);
  // The clamp keeps the shift within 0 to 30. Attempt 1 gives 100 << 1 = 200 ms, attempt 5 gives
  // 3200 ms, and a factor of 0.5 halves that to 1600 ms.
  const auto full = kBaseWait.count() << std::clamp(attempt, 0, 30);
  return std::chrono::milliseconds(static_cast<std::int64_t>(static_cast<double>(full) * f));
}

void SseReconnect::arm(const std::shared_ptr<std::uint64_t>& timer, Duration wait, std::function<void()> then) {
  const std::uint64_t mine = ++*timer;
  launch(sse_reconnect::runTimer(delay_, wait, timer, mine, std::move(then)), "sse reconnect timer");
}

void SseReconnect::subscribed() {
  if (cancelled_) return;
  subscribedAt_ = clock_->now();
  arm(watchdog_, std::chrono::duration_cast<Duration>(kWatchdog), [this] {
    if (hooks_.noFirstHeartbeat) hooks_.noFirstHeartbeat();
  });
}

void SseReconnect::heartbeat() {
  if (cancelled_) return;
  if (clock_->now() - subscribedAt_ >= std::chrono::duration_cast<Duration>(kStableAfter)) attempts_ = 0;
  arm(watchdog_, std::chrono::duration_cast<Duration>(kWatchdog), [this] {
    if (hooks_.heartbeatMissing) hooks_.heartbeatMissing();
  });
}

SseReconnect::Failure SseReconnect::failed() {
  // Disarmed before anything else, so a watchdog still waiting cannot count the same failure
  // twice.
  ++*watchdog_;
  if (cancelled_) return Failure{true, attempts_, {}};
  // Without a reset in between, five failures are retried; the sixth finds attempts_ at 5 and is
  // final.
  if (attempts_ >= kMaxAttempts) return Failure{true, kMaxAttempts, {}};
  ++attempts_;
  const auto wait = waitFor(attempts_, jitter_ ? jitter_() : 1.0);
  arm(backoff_, std::chrono::duration_cast<Duration>(wait), [this] {
    if (hooks_.retry) hooks_.retry();
  });
  return Failure{false, attempts_, wait};
}

void SseReconnect::cancel() {
  cancelled_ = true;
  ++*watchdog_;
  ++*backoff_;
}

}  // namespace vorlane
