/*
 * Spreads numbered tasks over threads that claim the next index from a shared counter. The calling
 * thread works too, then joins the helpers before it looks at the recorded errors.
 */
#include "app/hdiff/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace vorlane::hdiff {

namespace {
constexpr unsigned kMaxThreads = 8;
}  // namespace

unsigned workerThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  // Used when the affinity query fails. This count may be 0 if unknown, which the clamp raises to
  // 1.
  if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(static_cast<unsigned>(cores), 1u, kMaxThreads);
}

void runParallel(size_t count, unsigned threads, const std::function<void(size_t)>& task) {
  // The two-parameter lambda selects the other overload; a one-parameter one would call this
  // function again.
  runParallel(count, threads, [&](size_t i, unsigned) { task(i); });
}

void runParallel(size_t count, unsigned threads, const std::function<void(size_t, unsigned)>& task) {
  // Each task has its own slot, so errors are stored without a lock.
  std::vector<std::exception_ptr> errors(count);
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&](unsigned thread) {
    for (;;) {
      if (failed.load(std::memory_order_relaxed)) return;
      const size_t i = next.fetch_add(1);
      if (i >= count) return;
      try {
        task(i, thread);
      } catch (...) {
        errors[i] = std::current_exception();
        failed = true;
      }
    }
  };
  // The caller counts as one thread: 8 threads and 3 tasks give 2 helpers, and no tasks give none.
  const size_t helpers = std::min<size_t>(std::max(threads, 1u), count) - (count > 0 ? 1 : 0);
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  try {
    for (size_t t = 0; t < helpers; ++t) pool.emplace_back(work, static_cast<unsigned>(t + 1));
  } catch (...) {
    // No more threads to be had: the ones running and this one do the rest.
  }
  work(0);
  for (std::thread& t : pool) t.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace vorlane::hdiff
