#pragma once

// The one boundary for asynchronous work nobody awaits and for event handlers: whatever escapes is
// handed to the report sink (the crash reporter, once installed) and the application keeps running.

#include <QCoro/QCoroTask>

#include <exception>
#include <string>
#include <string_view>
#include <utility>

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

}  // namespace vorlane
