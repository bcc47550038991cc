#pragma once

// Coroutines waiting for one thing that another coroutine does. The gate opens once; an await on
// an open gate goes straight on. Those waiting when it opens are resumed as the gate was made to:
//   - Resume::inOpen: inside open(), in the order they came, before it returns: the opener goes on
//     only once each waiter has run to its next suspension (it has the answer before anything
//     else the opener does next);
//   - Resume::nextTurn: each on a later turn of the loop, after the opener's own step (and the
//     call that opened the gate) has returned.
// An awaiter refers to the gate, which must outlive the wait: hold it in a shared_ptr where the
// opener may go first.

#include <coroutine>
#include <utility>
#include <vector>

#include "app/utils/async.h"

namespace vorlane {

class OnceGate {
 public:
  enum class Resume { inOpen, nextTurn };

  explicit OnceGate(Resume resume) : resume_(resume) {}
  OnceGate(const OnceGate&) = delete;
  OnceGate& operator=(const OnceGate&) = delete;

  bool isOpen() const { return open_; }
  // A second open does nothing.
  void open() {
    if (open_) return;
    open_ = true;
    std::vector<std::coroutine_handle<>> waiting = std::move(waiting_);
    for (std::coroutine_handle<> h : waiting) {
      if (resume_ == Resume::inOpen) {
        h.resume();
      } else {
        resumeOnNextTurn(h);
      }
    }
  }

  struct Awaiter {
    OnceGate* gate;
    bool await_ready() const noexcept { return gate->open_; }
    void await_suspend(std::coroutine_handle<> h) { gate->waiting_.push_back(h); }
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() { return Awaiter{this}; }

 private:
  Resume resume_;
  bool open_ = false;
  std::vector<std::coroutine_handle<>> waiting_;
};

}  // namespace vorlane
