#include "app/utils/clock.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

#include "app/utils/async.h"
#include "app/utils/qt_awaits.h"

namespace vorlane {

Instant SystemClock::now() const {
  using namespace std::chrono;
  return Instant::fromMicros(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

QCoro::Task<> TimerDelay::wait(Duration duration) {
  // A coarse timer (what a plain sleep uses) may fire up to 5 % early; the waits given here are
  // minimums that screens and protocols count on. Rounded up: never short by a fraction.
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setSingleShot(true);
  timer.start(std::max(std::chrono::ceil<std::chrono::milliseconds>(duration), std::chrono::milliseconds(0)));
  co_await timerFired(timer);
}

ManualTime::ManualTime(Instant start) : now_(start) {}

QCoro::Task<> ManualTime::wait(Duration duration) {
  // A wait of nothing goes on from the next turn of the loop, as on the real timers, never inline.
  if (duration <= Duration::zero()) {
    co_await nextLoopTurn();
    co_return;
  }
  co_await Awaiter{*this, now_ + duration};
}

void ManualTime::advance(Duration by) { set(now_ + by); }

void ManualTime::set(Instant to) {
  // Resume one wait at a time: a resumed coroutine may start new waits.
  while (true) {
    auto next = std::min_element(waits_.begin(), waits_.end(), [](const Wait& a, const Wait& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (next == waits_.end() || next->due > to) break;
    const Wait w = *next;
    waits_.erase(next);
    if (w.due > now_) now_ = w.due;
    w.handle.resume();
  }
  if (to > now_) now_ = to;
}

}  // namespace vorlane
