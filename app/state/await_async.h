#pragma once

// Awaiting the data of an asynchronous handle from a coroutine.

#include <coroutine>
#include <memory>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/utils/async.h"

namespace vorlane::state {

// The handle's data once it has loaded; its error is raised.
template <typename T>
QCoro::Task<T> awaitData(Container& container, const AsyncProvider<T>& provider) {
  if (container.read(provider).isLoading()) {
    struct Waiter {
      std::coroutine_handle<> handle;
      bool resumed = false;
    };
    auto waiter = std::make_shared<Waiter>();
    auto sub = container.listen(provider, [waiter](const AsyncValue<T>&, const AsyncValue<T>& next) {
      if (next.isLoading() || waiter->resumed || !waiter->handle) return;
      waiter->resumed = true;
      resumeOnNextTurn(waiter->handle);
    });
    struct Awaiter {
      std::shared_ptr<Waiter> waiter;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<> h) { waiter->handle = h; }
      void await_resume() const noexcept {}
    };
    // A named awaiter: g++ 12 frees a temporary awaiter of a co_await too early.
    Awaiter awaiter{waiter};
    co_await awaiter;
  }
  co_return container.read(provider).value();
}

}  // namespace vorlane::state
