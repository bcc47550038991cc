/*
 * Runs queued tasks in a bounded number of slots. `add` stores a task and lets startNext launch a
 * runSlot coroutine for each free slot; that coroutine then takes waiting tasks itself until none
 * is left and gives its slot back.
 */
#include "app/utils/work_queue.h"

#include "app/utils/async.h"

namespace vorlane {

WorkQueue::WorkQueue(std::string name, std::size_t concurrency, Order order, std::optional<Duration> pause,
                     std::shared_ptr<Delay> delay)
    : state_(std::make_shared<State>()) {
  state_->name = std::move(name);
  // With zero slots the loop in startNext would never start a task.
  state_->concurrency = concurrency < 1 ? 1 : concurrency;
  state_->order = order;
  state_->pause = pause;
  state_->delay = std::move(delay);
}

void WorkQueue::add(Task task) {
  state_->waiting.push_back(std::move(task));
  ++state_->added;
  startNext(state_);
}

void WorkQueue::startNext(const std::shared_ptr<State>& state) {
  while (state->running < state->concurrency && !state->waiting.empty()) {
    Task next;
    if (state->order == Order::newestFirst) {
      next = std::move(state->waiting.back());
      state->waiting.pop_back();
    } else {
      next = std::move(state->waiting.front());
      state->waiting.pop_front();
    }
    // QCoro tasks start eagerly, so runSlot may finish and decrement within the call below; the
    // slot has to be counted first.
    ++state->running;
    launch(runSlot(state, std::move(next)), state->name);
  }
}

// One slot: its task, then the pause, then the next waiting task if any. The queue's state is
// shared, so a slot finishes even when the queue's owner is gone.
QCoro::Task<> WorkQueue::runSlot(std::shared_ptr<State> state, Task first) {
  Task task = std::move(first);
  while (task) {
    try {
      QCoro::Task<> running = task();
      co_await std::move(running);
    } catch (...) {
      reportUncaught(std::current_exception(), state->name);
    }
    // Releases what the task captured before the pause begins, and ends the loop if nothing is
    // waiting afterwards.
    task = nullptr;
    if (state->pause && state->delay) co_await state->delay->wait(*state->pause);
    if (!state->waiting.empty()) {
      // Chosen after the pause, so newestFirst can take a task that was added during it.
      if (state->order == Order::newestFirst) {
        task = std::move(state->waiting.back());
        state->waiting.pop_back();
      } else {
        task = std::move(state->waiting.front());
        state->waiting.pop_front();
      }
    }
  }
  --state->running;
}

}  // namespace vorlane
