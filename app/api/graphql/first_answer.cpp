/*
 * Waits on a response stream until it gives a response that answers the caller's own request. Both
 * overloads share one reading loop. The timed one also launches a coroutine that pushes an error
 * into the same stream, and a shared flag tells that coroutine when the reader is already done.
 */
#include "app/api/graphql/first_answer.h"

#include "app/api/graphql/graphql_client.h"
#include "app/utils/async.h"

namespace vorlane::api {

namespace {

bool readsCache(const gql::RecordData& request) {
  const gql::FetchPolicy policy = GraphqlClient::policyOf(request);
  return policy == gql::FetchPolicy::CacheFirst || policy == gql::FetchPolicy::CacheAndNetwork ||
         policy == gql::FetchPolicy::CacheOnly;
}

// The time-out goes through the stream, as the repositories' watch does: the reader wakes with
// the error where it waits.
QCoro::Task<> watchFirstAnswer(std::shared_ptr<Delay> delay, Duration timeout, std::weak_ptr<ResponseStream> stream,
                               std::shared_ptr<const bool> answered) {
  co_await delay->wait(timeout);
  if (*answered) co_return;
  if (auto s = stream.lock()) s->pushError(std::make_exception_ptr(AnswerTimeoutError()));
}

QCoro::Task<std::optional<GraphqlResponse>> readFirstAnswer(ResponseStreamPtr stream) {
  gql::RecordPtr sent;
  while (true) {
    std::optional<GraphqlResponse> r = co_await stream->next();
    if (!r) co_return r;
    if (isPlaceholder(*r)) {
      if (!sent) sent = r->request;
      continue;
    }
    // Requests are compared by pointer, not by content. If a second caller opens an equal request
    // on the same channel, its answer carries another pointer and is skipped here.
    if (sent && r->request && r->request != sent) continue;
    if (sent && r->dataSource == DataSource::Cache && !readsCache(*sent)) continue;
    co_return r;
  }
}

}  // namespace

QCoro::Task<std::optional<GraphqlResponse>> firstAnswer(ResponseStreamPtr stream) {
  std::optional<GraphqlResponse> r = co_await readFirstAnswer(std::move(stream));
  co_return r;
}

QCoro::Task<std::optional<GraphqlResponse>> firstAnswer(ResponseStreamPtr stream, std::shared_ptr<Delay> delay,
                                                        Duration timeout) {
  // Shared, because the time-out coroutine can outlive this call. It is set on success and on
  // failure alike, so a late time-out pushes no error into a stream the caller may still read.
  auto answered = std::make_shared<bool>(false);
  launch(watchFirstAnswer(std::move(delay), timeout, stream, answered), "first answer time-out");
  try {
    std::optional<GraphqlResponse> r = co_await readFirstAnswer(stream);
    *answered = true;
    co_return r;
  } catch (...) {
    *answered = true;
    throw;
  }
}

}  // namespace vorlane::api
