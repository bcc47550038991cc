#pragma once

// A queue of asynchronous tasks: so many at a time, the oldest or the newest waiting task next,
// and an optional pause after each task before its slot takes the next one. Nobody awaits the
// tasks; a task's failure is reported as uncaught and the queue goes on.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "app/utils/clock.h"

namespace vorlane {

class WorkQueue {
 public:
  enum class Order { arrival, newestFirst };
  using Task = std::function<QCoro::Task<>()>;

  WorkQueue(std::string name, std::size_t concurrency, Order order, std::optional<Duration> pause, std::shared_ptr<Delay> delay);
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Queues the task and returns at once; it starts at once when a slot is free.
  void add(Task task);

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

  std::shared_ptr<State> state_;
};

}  // namespace vorlane
