#pragma once

// Time as the application sees it, injectable so that tests never sleep for real.

#include <QCoro/QCoroTask>

#include <coroutine>
#include <memory>
#include <vector>

#include "app/utils/instant.h"

namespace vorlane {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
};

class Delay {
 public:
  virtual ~Delay() = default;
  // Completes once `duration` has passed on the loop.
  virtual QCoro::Task<> wait(Duration duration) = 0;
};

class SystemClock final : public Clock {
 public:
  Instant now() const override;
};

class TimerDelay final : public Delay {
 public:
  QCoro::Task<> wait(Duration duration) override;
};

// A clock and delay that move only when told: advance() resumes, in due order, every wait whose
// time has come.
class ManualTime final : public Clock, public Delay {
 public:
  explicit ManualTime(Instant start = Instant::fromCivil(2026, 1, 1));

  Instant now() const override { return now_; }
  QCoro::Task<> wait(Duration duration) override;

  void advance(Duration by);
  void set(Instant to);
  std::size_t pendingWaits() const { return waits_.size(); }

 private:
  struct Wait {
    Instant due;
    std::uint64_t order;
    std::coroutine_handle<> handle;
  };
  struct Awaiter {
    ManualTime& time;
    Instant due;
    bool await_ready() const noexcept { return due <= time.now_; }
    void await_suspend(std::coroutine_handle<> h) { time.waits_.push_back({due, time.nextOrder_++, h}); }
    void await_resume() const noexcept {}
  };

  Instant now_;
  std::uint64_t nextOrder_ = 0;
  std::vector<Wait> waits_;
};

}  // namespace vorlane
