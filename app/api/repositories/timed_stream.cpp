/*
 * Relays a client's responses into a stream handed to the caller at once, before the client has
 * been obtained. One coroutine forwards responses; with a timeout, others watch for silence and
 * push errors. They hold the outer stream weakly while waiting, so dropping the reader's pointer
 * destroys it and ends the inner stream.
 */
#include "app/api/repositories/timed_stream.h"

#include <cstdint>

#include "app/utils/async.h"

namespace vorlane::api {

namespace {

struct TimedStreamState {
  // Counts forwarded responses. A watch started for an older count stops when it wakes: the first
  // response makes this 1, so watch 0 leaves without an error.
  std::uint64_t generation = 0;
  std::weak_ptr<ResponseStream> inner;
};

// Dropping the reader ends the client's stream for it, so that the forwarding ends too.
class TimedStream final : public ResponseStream {
 public:
  explicit TimedStream(std::shared_ptr<TimedStreamState> state) : state_(std::move(state)) {}
  ~TimedStream() override {
    if (auto inner = state_->inner.lock()) inner->end();
  }

 private:
  std::shared_ptr<TimedStreamState> state_;
};

QCoro::Task<> watchTimedStream(std::shared_ptr<Delay> delay, std::weak_ptr<ResponseStream> out,
                               std::shared_ptr<TimedStreamState> state, std::uint64_t generation, Duration interval) {
  while (true) {
    co_await delay->wait(interval);
    auto o = out.lock();
    // An unchanged generation means the whole interval passed in silence; the loop then waits
    // again, so continued silence raises one error per interval.
    if (!o || o->ended() || state->generation != generation) co_return;
    o->pushError(std::make_exception_ptr(FeedTimeoutError()));
  }
}

QCoro::Task<> forwardTimedStream(ClientSource client, gql::RecordPtr request, std::shared_ptr<Delay> delay,
                                 std::optional<Duration> timeout, std::weak_ptr<ResponseStream> out,
                                 std::shared_ptr<TimedStreamState> state) {
  GraphqlClientPtr current;
  try {
    current = co_await client();
  } catch (const std::exception& e) {
    if (auto o = out.lock()) {
      GraphqlResponse failed;
      failed.request = request;
      failed.linkException = e.what();
      o->push(std::move(failed));
    }
    co_return;
  }
  // With the reader gone while the client was awaited, no request is issued.
  if (out.expired()) co_return;
  ResponseStreamPtr inner = current->request(request);
  // Stored before the first read, so that the outer stream's destructor can end the inner stream
  // and wake this coroutine.
  state->inner = inner;
  while (true) {
    std::optional<GraphqlResponse> r = co_await inner->next();
    // Held for this pass only: it keeps the stream alive while push() resumes the reader, and is
    // released before the next wait.
    auto o = out.lock();
    if (!o) co_return;
    if (!r) {
      o->end();
      co_return;
    }
    ++state->generation;
    if (timeout) launch(watchTimedStream(delay, out, state, state->generation, *timeout), "graphql time-out watch");
    o->push(std::move(*r));
  }
}

}  // namespace

ResponseStreamPtr sendThrough(const ClientSource& client, gql::RecordPtr request, std::shared_ptr<Delay> delay,
                              std::optional<Duration> timeout) {
  auto state = std::make_shared<TimedStreamState>();
  auto out = std::make_shared<TimedStream>(state);
  // Started before forwarding, so the time spent obtaining the client counts towards the first
  // interval.
  if (timeout) launch(watchTimedStream(delay, out, state, 0, *timeout), "graphql time-out watch");
  launch(forwardTimedStream(client, std::move(request), delay, timeout, out, state), "graphql send");
  return out;
}

}  // namespace vorlane::api
