/*
 * Suspends a coroutine until a Qt object emits a signal, checking the object's state first, since
 * a signal already emitted would never wake the waiter.
 */
#include "app/utils/qt_awaits.h"

#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <QCoro/QCoroSignal>

namespace vorlane {

QCoro::Task<> replyFinished(QNetworkReply* reply) {
  if (!reply || reply->isFinished()) co_return;
  co_await qCoro(reply, &QNetworkReply::finished);
}

QCoro::Task<> timerFired(QTimer& timer) {
  if (!timer.isActive()) co_return;
  co_await qCoro(&timer, &QTimer::timeout);
}

QCoro::Task<bool> processStarted(QProcess& process, std::chrono::milliseconds timeout) {
  // The state leaves Starting once: for Running, or for NotRunning when the start failed.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The loop rechecks the state after each change, and the fixed deadline makes repeated waits
  // share one timeout.
  while (process.state() == QProcess::Starting) {
    // Rounding up keeps a remainder of 0.4 ms as a 1 ms wait instead of zero.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0)) break;
    if (!co_await qCoro(&process, &QProcess::stateChanged, left)) break;
  }
  co_return process.state() == QProcess::Running;
}

QCoro::Task<bool> processFinished(QProcess& process, std::chrono::milliseconds timeout) {
  if (process.state() == QProcess::NotRunning) co_return false;
  // The cast only asks whether the signal came in time, so a crash or a non-zero exit code also
  // gives true.
  co_return static_cast<bool>(co_await qCoro(&process, &QProcess::finished, timeout));
}

}  // namespace vorlane
