#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "tests/support/fake_crash_reporter.h"

namespace vorlane::fakes {

namespace {
// How often a waiting loop looks at its condition when no event came: a condition set by another
// thread or process without an event of this loop is seen within this time.
constexpr int kLookAgainMs = 2;
}  // namespace

bool processEventsUntil(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
  // The loop sleeps until an event comes or the wake timer fires, instead of spinning: a waiting
  // test leaves the cores to the servers, threads and children it waits for.
  QTimer wake;
  wake.setTimerType(Qt::PreciseTimer);
  while (!done()) {
    const qint64 left = deadline.remainingTime();
    if (left <= 0) return false;
    wake.start(int(std::min<qint64>(left, kLookAgainMs)));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void settleFor(int ms) {
  processEventsUntil([] { return false; }, ms);
}

void processReadyEvents(int limitMs) {
  QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
  if (!dispatcher) return;
  QDeadlineTimer deadline(limitMs);
  while (dispatcher->processEvents(QEventLoop::AllEvents) && !deadline.hasExpired()) {
  }
}

}  // namespace vorlane::fakes
