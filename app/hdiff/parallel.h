#pragma once

// The threads the delta programs use and the loop that spreads their passes over them.

#include <cstddef>
#include <functional>

namespace vorlane::hdiff {

// Threads the delta work may use: the cores this process may run on, at most eight.
unsigned workerThreads();

// Runs task(i) for every i in [0, count) on up to `threads` threads, the caller's among them.
// Tasks start in increasing order; once one fails no new task starts, and the exception of the
// lowest failed task is rethrown here after all started tasks have ended.
void runParallel(size_t count, unsigned threads, const std::function<void(size_t)>& task);

// The same, telling each task which of the threads runs it (below `threads`), for state kept per
// thread across its tasks.
void runParallel(size_t count, unsigned threads, const std::function<void(size_t task, unsigned thread)>& task);

}  // namespace vorlane::hdiff
