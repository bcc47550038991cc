/*
 * Hands responses from producers to one waiting coroutine. A push queues an item and resumes the
 * reader inline, so reader code runs inside push(), pushError() or end(). Items queued before
 * end() are still delivered.
 */
#include "app/api/graphql/response_stream.h"

namespace vorlane::api {

QCoro::Task<std::optional<GraphqlResponse>> ResponseStream::next() {
  while (queue_.empty() && !ended_) {
    // A named awaiter: g++ 12 frees a temporary awaiter of a co_await too early.
    Awaiter awaiter{this};
    co_await awaiter;
  }
  if (queue_.empty()) co_return std::nullopt;
  auto item = std::move(queue_.front());
  queue_.pop_front();
  if (auto* error = std::get_if<std::exception_ptr>(&item)) std::rethrow_exception(*error);
  co_return std::optional<GraphqlResponse>(std::get<GraphqlResponse>(std::move(item)));
}

void ResponseStream::push(GraphqlResponse response) {
  if (ended_) return;
  queue_.emplace_back(std::move(response));
  wake();
}

void ResponseStream::pushError(std::exception_ptr error) {
  if (ended_) return;
  queue_.emplace_back(std::move(error));
  wake();
}

void ResponseStream::end() {
  ended_ = true;
  wake();
}

void ResponseStream::wake() {
  if (!waiter_) return;
  auto h = waiter_;
  // Cleared before resuming, because the reader may call next() again and store a new handle that
  // clearing afterwards would erase.
  waiter_ = {};
  h.resume();
}

}  // namespace vorlane::api
