#pragma once

// Elapsed time that changes of the wall clock never move: for ages and time-outs, not for dates.
// Injectable, so that tests set it.

#include <chrono>

namespace vorlane {

class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  virtual std::chrono::microseconds now() const = 0;
};

class SteadyClock final : public MonotonicClock {
 public:
  std::chrono::microseconds now() const override {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
  }
};

// Moves only when told.
class ManualMonotonicClock final : public MonotonicClock {
 public:
  std::chrono::microseconds now() const override { return now_; }
  void advance(std::chrono::microseconds by) { now_ += by; }

 private:
  std::chrono::microseconds now_{1'000'000'000};
};

}  // namespace vorlane
