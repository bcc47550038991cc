#pragma once

// A queue of asynchronous tasks: so many at a time, the oldest or the newest waiting task next,
// and an optional pause after each task before its slot takes the next one. A task given to `add`
// is awaited by nobody: its failure is reported as uncaught and the queue goes on. One given to
// `run` is awaited by its caller, who gets its result or its failure.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include <QCoro/QCoroTask>

#include "app/utils/async.h"
#include "app/utils/clock.h"

namespace vorlane {

class WorkQueue {
 public:
  enum class Order { arrival, newestFirst };
  using Task = std::function<QCoro::Task<>()>;

  WorkQueue(std::string name, std::size_t concurrency, Order order, std::optional<Duration> pause,
            std::shared_ptr<Delay> delay);
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Queues the task and returns at once; it starts at once when a slot is free.
  void add(Task task);
  // Queues the task and waits for its end, in the queue's order and within its concurrency; the
  // caller goes on outside the queue's slot, which meanwhile takes its next task.
  template <typename T>
  QCoro::Task<T> run(std::function<QCoro::Task<T>()> task);

  std::size_t waiting() const { return state_->waiting.size(); }
  std::size_t running() const { return state_->running; }
  // Every task ever queued, for counts of work handed over.
  std::uint64_t added() const { return state_->added; }

 private:
  struct State {
    std::string name;
    std::size_t concurrency;
    Order order;
    std::optional<Duration> pause;
    std::shared_ptr<Delay> delay;
    std::deque<Task> waiting;
    std::size_t running = 0;  // slots busy, pauses included
    std::uint64_t added = 0;
  };
  static void startNext(const std::shared_ptr<State>& state);
  static QCoro::Task<> runSlot(std::shared_ptr<State> state, Task first);

  // A task of `run`: its result or failure, and its caller once that waits.
  template <typename T>
  struct Outcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool finished = false;
    std::coroutine_handle<> waiter;
  };
  template <typename T>
  struct Ending {
    std::shared_ptr<Outcome<T>> outcome;
    bool await_ready() const noexcept { return outcome->finished; }
    void await_suspend(std::coroutine_handle<> handle) const noexcept { outcome->waiter = handle; }
    void await_resume() const noexcept {}
  };
  template <typename T>
  static QCoro::Task<> runFor(std::function<QCoro::Task<T>()> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
      // Named: g++ 12 may destroy a temporary inside a co_await expression twice.
      QCoro::Task<T> running = task();
      if constexpr (std::is_void_v<T>) {
        co_await std::move(running);
      } else {
        T value = co_await std::move(running);
        outcome->value.emplace(std::move(value));
      }
    } catch (...) {
      outcome->error = std::current_exception();
    }
    outcome->finished = true;
    if (outcome->waiter) resumeOnNextTurn(outcome->waiter);
  }

  std::shared_ptr<State> state_;
};

template <typename T>
QCoro::Task<T> WorkQueue::run(std::function<QCoro::Task<T>()> task) {
  auto outcome = std::make_shared<Outcome<T>>();
  add([task = std::move(task), outcome] { return runFor<T>(task, outcome); });
  Ending<T> ending{outcome};
  co_await ending;
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*outcome->value);
}

}  // namespace vorlane
