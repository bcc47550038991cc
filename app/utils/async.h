#pragma once

// The one boundary for asynchronous work nobody awaits and for event handlers: whatever escapes is
// handed to the report sink (the crash reporter, once installed) and the application keeps running.

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

class QObject;

namespace vorlane {

// Sends an uncaught failure to the report sink.
void reportUncaught(std::exception_ptr error, std::string_view where);

// Lets a started task run to its end; a failure it ends with is reported, not lost.
void launch(QCoro::Task<> task, std::string where = {});

// Runs fn() and reports whatever it throws; for Qt slots and callbacks, which must not throw.
template <typename Fn>
void guardedCall(std::string_view where, Fn&& fn) noexcept {
  try {
    std::forward<Fn>(fn)();
  } catch (...) {
    reportUncaught(std::current_exception(), where);
  }
}

// Resumes a suspended coroutine from a fresh turn of the event loop, after the current call has
// returned.
void resumeOnNextTurn(std::coroutine_handle<> handle);
// The same, unless `context` is destroyed first: for a frame that reads an object that may go before.
void resumeOnNextTurn(std::coroutine_handle<> handle, QObject& context);

// `co_await nextLoopTurn()` goes on from a fresh turn of the event loop. After an await that a
// signal resumes (a reply's end, a timer), it lets the signal's sender, or a receiver the frame
// owns, finish its emission before the frame that owns them is destroyed.
struct NextLoopTurn {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const;
  void await_resume() const noexcept {}
};
inline NextLoopTurn nextLoopTurn() { return {}; }

}  // namespace vorlane
