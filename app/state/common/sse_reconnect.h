#pragma once

// The reconnect rules both event streams share. A connection counts as alive only once it sends
// heartbeats: the watchdog runs from the subscription, so a peer that accepts and then stays
// silent (or ends the response) costs an attempt instead of leaving the stream dead. Waits grow
// as 2^n x 100 ms, shortened by a random factor in [0.5, 1] so that many clients cut together do
// not come back together. Only a heartbeat 30 s or more into a connection clears the count: a
// peer that sends one heartbeat and drops cannot hold a client in a 200 ms loop. All timers run
// on the injected delay; none fires once the policy is cancelled or destroyed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/state/container.h"
#include "app/utils/clock.h"

namespace vorlane {

// A factor in [0.5, 1] for each back-off wait; values outside are clamped.
using SseJitter = std::function<double()>;

// Uniformly random unless a test gives its own.
extern const state::Provider<SseJitter> sseJitterProvider;

class SseReconnect {
 public:
  static constexpr int kMaxAttempts = 5;
  static constexpr std::chrono::seconds kWatchdog{30};
  // A heartbeat this long after subscribing proves the connection; earlier ones do not.
  static constexpr std::chrono::seconds kStableAfter{30};
  static constexpr std::chrono::milliseconds kBaseWait{100};

  struct Hooks {
    // No heartbeat within kWatchdog of subscribing: the holder counts a failed attempt.
    std::function<void()> noFirstHeartbeat;
    // Heartbeats stopped: the holder is replaced.
    std::function<void()> heartbeatMissing;
    // A back-off wait is over.
    std::function<void()> retry;
  };

  struct Failure {
    bool final = false;  // no further attempt
    int attempt = 0;     // the attempt number after this failure (1..kMaxAttempts), kMaxAttempts when final
    std::chrono::milliseconds wait{0};
  };

  SseReconnect(std::shared_ptr<Clock> clock, std::shared_ptr<Delay> delay, SseJitter jitter, Hooks hooks);
  ~SseReconnect();
  SseReconnect(const SseReconnect&) = delete;
  SseReconnect& operator=(const SseReconnect&) = delete;

  // A subscription went out: notes the time and arms the first-heartbeat watchdog.
  void subscribed();
  // A heartbeat: clears the count on a proven connection and restarts the watchdog.
  void heartbeat();
  // An attempt failed: stops the watchdog; schedules the retry unless this one was final.
  Failure failed();
  // Stops every timer for good.
  void cancel();

  int attempts() const { return attempts_; }
  // The wait before attempt n (1-based) for a given factor.
  static std::chrono::milliseconds waitFor(int attempt, double factor);

 private:
  void arm(const std::shared_ptr<std::uint64_t>& timer, Duration wait, std::function<void()> then);

  std::shared_ptr<Clock> clock_;
  std::shared_ptr<Delay> delay_;
  SseJitter jitter_;
  Hooks hooks_;
  int attempts_ = 0;
  bool cancelled_ = false;
  Instant subscribedAt_;
  // Each expires with the policy; a timer also checks that no later one of its kind replaced it.
  std::shared_ptr<std::uint64_t> watchdog_ = std::make_shared<std::uint64_t>(0);
  std::shared_ptr<std::uint64_t> backoff_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace vorlane
