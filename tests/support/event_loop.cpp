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
// How often a waiting loop with nothing to do looks at its condition again: conditions set by
// other threads or processes post no event here.
constexpr int kTickMs = 2;
}  // namespace

bool processEventsUntil(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
  while (!done()) {
    if (deadline.hasExpired()) return false;
    if (!dispatcher) {
      QThread::msleep(1);
      continue;
    }
    // What is ready is handled as one batch before the condition is looked at again, the deletes
    // and replies it posts included.
    bool handled = false;
    QDeadlineTimer batch(10);
    while (dispatcher->processEvents(QEventLoop::AllEvents)) {
      handled = true;
      if (batch.hasExpired()) break;
    }
    if (handled) continue;
    // Sleeps while nothing is ready instead of spinning: a waiting test leaves the cores to the
    // work it waits for, which is what keeps a loaded machine's suite on time.
    QTimer tick;
    tick.setSingleShot(true);
    tick.start(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, kTickMs)));
    dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void processReadyEvents(int limitMs) {
  QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
  if (!dispatcher) return;
  QDeadlineTimer deadline(limitMs);
  while (dispatcher->processEvents(QEventLoop::AllEvents) && !deadline.hasExpired()) {
  }
}

}  // namespace vorlane::fakes
