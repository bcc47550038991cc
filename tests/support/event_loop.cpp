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

}  // namespace vorlane::fakes
