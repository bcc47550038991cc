#pragma once

// The first real answer of a request's responses, for every caller that waits for one answer:
// the placeholder a stream opens with is passed over the same way everywhere, and a failure that
// has no source (the client could not be had, the request could not be sent) is an answer, not
// a placeholder that a time-out later stands in for.

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <QCoro/QCoroTask>

#include "app/api/graphql/response_stream.h"
#include "app/utils/clock.h"

namespace vorlane::api {

// No answer within the limit.
class AnswerTimeoutError : public std::runtime_error {
 public:
  AnswerTimeoutError() : std::runtime_error("A timeout occured") {}
};

// How long a one-answer request waits when its repository sets no watch of its own.
inline constexpr Duration kAnswerTimeout = std::chrono::seconds(10);

// The placeholder: no source, no errors, no data.
template <class Response>
bool isPlaceholder(const Response& r) {
  return r.dataSource == DataSource::None_ && !r.hasErrors() && !r.data;
}

namespace detail {
template <class T>
struct TaskValue;
template <class T>
struct TaskValue<QCoro::Task<T>> {
  using type = T;
};
}  // namespace detail

// What a stream's next() answers, without the optional.
template <class Stream>
using AnswerOf = typename detail::TaskValue<decltype(std::declval<Stream&>().next())>::type::value_type;

// The first answer of a feed stream that is not the placeholder; absent when the stream ends
// first. The stream's own time-out (its repository's watch) is raised to the caller.
template <class Stream>
requires(!std::is_base_of_v<ResponseStream, Stream>) QCoro::Task<std::optional<AnswerOf<Stream>>> firstAnswer(
    std::shared_ptr<Stream> stream) {
  while (true) {
    std::optional<AnswerOf<Stream>> r = co_await stream->next();
    if (!r || !isPlaceholder(*r)) co_return r;
  }
}

// The first answer of a GraphQL request that is not the placeholder; absent when the stream ends
// first. Identical requests share the client's channel, so an answer to another request than the
// one the placeholder names is passed over, and so is a cache notice to a request that does not
// read the cache. A failure raised on the stream (a repository's watch) reaches the caller.
QCoro::Task<std::optional<GraphqlResponse>> firstAnswer(ResponseStreamPtr stream);

// The same within `timeout` on `delay`: without an answer by then it raises AnswerTimeoutError.
QCoro::Task<std::optional<GraphqlResponse>> firstAnswer(ResponseStreamPtr stream, std::shared_ptr<Delay> delay,
                                                        Duration timeout = kAnswerTimeout);

}  // namespace vorlane::api
