#pragma once

// Waits on Qt objects built on QCoro's signal waits alone, which its headers hold whole: the
// awaiters of QCoro's reply, timer and process live in its libraries, which a start would map only
// for them. Use these in place of `co_await reply`, `co_await timer` and `qCoro(process)`.

#include <QCoro/QCoroTask>

#include <chrono>

class QNetworkReply;
class QProcess;
class QTimer;

namespace vorlane {

// Goes on once `reply` has finished: at once when it has (or is null).
QCoro::Task<> replyFinished(QNetworkReply* reply);

// Goes on once `timer` has fired: at once when it is not running.
QCoro::Task<> timerFired(QTimer& timer);

// Whether the started `process` is running within `timeout`: false once it failed to start.
QCoro::Task<bool> processStarted(QProcess& process, std::chrono::milliseconds timeout);

// Whether the running `process` ended within `timeout`: false when it was not running.
QCoro::Task<bool> processFinished(QProcess& process, std::chrono::milliseconds timeout);

}  // namespace vorlane
