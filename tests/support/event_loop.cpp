#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

#include "tests/support/fake_crash_reporter.h"

namespace vorlane::fakes {

bool processEventsUntil(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
