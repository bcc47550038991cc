/*
 * Routes failures of tasks that nobody awaits to the report sink, and resumes suspended coroutines
 * through queued calls on the Qt event loop.
 */
#include "app/utils/async.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "app/utils/report_sink.h"

namespace vorlane {

void reportUncaught(std::exception_ptr error, std::string_view where) {
  ReportSink::instance().captureException(error, where);
}

namespace {
// Takes both arguments by value: the frame outlives launch(), so the task and its label must live
// inside it until the task ends.
QCoro::Task<> watch(QCoro::Task<> task, std::string where) {
  try {
    co_await std::move(task);
  } catch (...) {
    reportUncaught(std::current_exception(), where);
  }
}
}  // namespace

void launch(QCoro::Task<> task, std::string where) { watch(std::move(task), std::move(where)); }

void resumeOnNextTurn(std::coroutine_handle<> handle, QObject& context) {
  // Queued, so resume() does not run inside the caller, even on the same thread.
  QMetaObject::invokeMethod(
      &context, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

void resumeOnNextTurn(std::coroutine_handle<> handle) {
  // The application object outlives every frame, so the resumed frame may end inside this call.
  resumeOnNextTurn(handle, *QCoreApplication::instance());
}

void NextLoopTurn::await_suspend(std::coroutine_handle<> handle) const { resumeOnNextTurn(handle); }

}  // namespace vorlane
