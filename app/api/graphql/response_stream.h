#pragma once

// One reader of a request's responses. Responses queue until read; a failure (a time-out of the
// repositories' watch) is raised by the next read and the stream stays open.

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <variant>

#include <QCoro/QCoroTask>

#include "app/api/graphql/graphql_response.h"

namespace vorlane::api {

class ResponseStream {
 public:
  virtual ~ResponseStream() = default;

  // The next response; absent once the stream has ended.
  QCoro::Task<std::optional<GraphqlResponse>> next();

  void push(GraphqlResponse response);
  void pushError(std::exception_ptr error);
  void end();
  bool ended() const { return ended_; }

 private:
  struct Awaiter {
    ResponseStream* stream;
    bool await_ready() const noexcept { return !stream->queue_.empty() || stream->ended_; }
    void await_suspend(std::coroutine_handle<> h) noexcept { stream->waiter_ = h; }
    void await_resume() const noexcept {}
  };
  void wake();

  std::deque<std::variant<GraphqlResponse, std::exception_ptr>> queue_;
  bool ended_ = false;
  std::coroutine_handle<> waiter_;
};

using ResponseStreamPtr = std::shared_ptr<ResponseStream>;

}  // namespace vorlane::api
