/*
 * Stands in for the server side of a paged feed. getFeed records the call, picks a list of
 * answers, either a matching script or the default built from `cache` and `server`, and hands it
 * to a new stream. Each next() on that stream takes one answer off the list, waits out its delay
 * on the shared ManualTime and turns it into a response or an exception. Scripts are used up by
 * the request they match, so they must be added before it is made.
 */
#pragma once

// A feed repository for tests and benchmarks: a server list and a cached copy of some of its
// pages, answered on an injected clock. Each request answers by default as the GraphQL client
// does (a placeholder, then the cache's page when the policy reads the cache and the page is
// cached, then the network's); a scripted request answers as told instead: data from a source,
// a failed response, no data, a time-out or a thrown failure, each after its own delay.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/api/repositories/repository_base.h"
#include "app/state/common/infinite_scroll_notifier.h"
#include "app/utils/clock.h"

namespace vorlane::fakes {

struct FeedItem {
  std::string id;
  int version = 0;
  // Compares the version too, so the same id at another version counts as a different item.
  bool operator==(const FeedItem&) const = default;
};

struct FeedPage {
  std::vector<FeedItem> items;
};

struct FeedVars {
  std::string feed;
  int skip = 0;
  int limit = 0;
  bool operator==(const FeedVars&) const = default;
};

using TestFeedRepository = RepositoryBase<std::string, FeedPage, FeedVars>;
using TestFeedNotifier = InfiniteScrollNotifier<FeedItem, std::string, FeedPage, FeedVars>;
using TestFeedState = TestFeedNotifier::State;
using TestFeedResponse = FeedResponse<FeedPage, FeedVars>;

// Ids run from `first` upwards: feedItems(3, 2) gives r3 and r4, both at `version`.
inline std::vector<FeedItem> feedItems(int first, int count, int version = 0, const std::string& prefix = "r") {
  std::vector<FeedItem> out;
  for (int i = first; i < first + count; ++i) out.push_back({prefix + std::to_string(i), version});
  return out;
}

// Which fields count depends on `kind`: `items` is read for Data alone, `text` for the two error
// kinds and Throw, and `delay` for everything but Timeout.
struct FeedAnswer {
  enum class Kind { Data, GraphqlError, LinkError, NoData, Timeout, Throw };
  Kind kind = Kind::Data;
  DataSource source = DataSource::Link;
  std::vector<FeedItem> items;
  std::chrono::milliseconds delay{0};
  std::string text;  // the GraphQL error's message, or the thrown failure's

  static FeedAnswer data(DataSource source, std::vector<FeedItem> items, std::chrono::milliseconds delay = {}) {
    return {Kind::Data, source, std::move(items), delay, {}};
  }
  static FeedAnswer graphqlError(std::string message, std::chrono::milliseconds delay = {}) {
    return {Kind::GraphqlError, DataSource::Link, {}, delay, std::move(message)};
  }
  static FeedAnswer linkError(std::chrono::milliseconds delay = {}) {
    return {Kind::LinkError, DataSource::Link, {}, delay, "connection refused"};
  }
  static FeedAnswer noData(std::chrono::milliseconds delay = {}) {
    return {Kind::NoData, DataSource::Link, {}, delay, {}};
  }
  // What a stream opens with: no source, no errors, no data.
  static FeedAnswer placeholder() { return {Kind::NoData, DataSource::None_, {}, {}, {}}; }
  // Takes no delay, because the stream waits the repository's own kTimeoutMs for this kind.
  static FeedAnswer timeout() { return {Kind::Timeout, DataSource::None_, {}, {}, {}}; }
  static FeedAnswer failure(std::string what, std::chrono::milliseconds delay = {}) {
    return {Kind::Throw, DataSource::None_, {}, delay, std::move(what)};
  }
};

class ScriptedFeedRepository final : public TestFeedRepository {
 public:
  struct Call {
    std::string request;
    int skip;
    int limit;
    gql::FetchPolicy policy;
  };

  explicit ScriptedFeedRepository(std::shared_ptr<ManualTime> time) : time_(std::move(time)) {}

  std::vector<FeedItem> server;                // what the network answers
  std::map<int, std::vector<FeedItem>> cache;  // cached pages by skip
  std::chrono::milliseconds networkDelay{100};
  std::vector<Call> calls;

  // The next request for this skip and policy answers with these, in order.
  void script(int skip, gql::FetchPolicy policy, std::vector<FeedAnswer> answers) {
    // Scripts match on skip and policy; the request and limit are not looked at. Two scripts for
    // the same pair serve two requests, in the order they were added.
    scripts_.push_back({skip, policy, std::move(answers)});
  }

  std::shared_ptr<Stream> getFeed(const std::string& request, int skip, int limit, gql::FetchPolicy policy) override {
    // Recorded before the script lookup, so `calls` and callsWith count scripted requests as well.
    calls.push_back({request, skip, limit, policy});
    FeedOperationRequest<FeedVars> op{feedPageRequestId(request, skip, limit), FeedVars{request, skip, limit}, skip,
                                      limit, policy};
    for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
      if (it->skip == skip && it->policy == policy) {
        // Moved out first, since erase destroys the entry and invalidates the iterator.
        auto answers = std::move(it->answers);
        scripts_.erase(it);
        // A script is the whole stream: no placeholder is put in front, so one that needs it must
        // list FeedAnswer::placeholder() itself.
        return std::make_shared<Answers>(time_, std::move(op), std::move(answers));
      }
    }
    std::vector<FeedAnswer> answers{FeedAnswer::placeholder()};
    // Under these two policies a cached page is served before the network's, which still follows.
    // With cache[0] set and the default delay, a CacheAndNetwork request for skip 0 yields the
    // placeholder and the cached page without waiting, then the server's page after 100 ms.
    const bool readsCache = policy == gql::FetchPolicy::CacheAndNetwork || policy == gql::FetchPolicy::CacheFirst;
    // The count check keeps cache[skip] from inserting an empty page for a skip that was never
    // cached.
    if (readsCache && cache.count(skip)) answers.push_back(FeedAnswer::data(DataSource::Cache, cache[skip]));
    // The page is cut when the request is made, so changing `server` or `networkDelay` afterwards
    // affects later requests only.
    answers.push_back(FeedAnswer::data(DataSource::Link, slice(skip, limit), networkDelay));
    return std::make_shared<Answers>(time_, std::move(op), std::move(answers));
  }

  std::vector<FeedItem> slice(int skip, int limit) const {
    std::vector<FeedItem> out;
    // Stops at the end of the list: with 5 items, skip 4 and limit 3 give one item, and skip 5
    // gives an empty page.
    for (int i = skip; i < skip + limit && i < static_cast<int>(server.size()); ++i) out.push_back(server[i]);
    return out;
  }

  std::size_t callsWith(gql::FetchPolicy policy) const {
    std::size_t n = 0;
    for (const auto& c : calls) n += c.policy == policy ? 1 : 0;
    return n;
  }

 private:
  struct Scripted {
    int skip;
    gql::FetchPolicy policy;
    std::vector<FeedAnswer> answers;
  };

  class Answers final : public Stream {
   public:
    Answers(std::shared_ptr<ManualTime> time, FeedOperationRequest<FeedVars> op, std::vector<FeedAnswer> answers)
        : time_(std::move(time)), op_(std::move(op)), answers_(answers.begin(), answers.end()) {}

    QCoro::Task<std::optional<TestFeedResponse>> next() override { return answer(time_, op_, &answers_); }

   private:
    // The stream is kept by its reader while this runs.
    static QCoro::Task<std::optional<TestFeedResponse>> answer(std::shared_ptr<ManualTime> time,
                                                               FeedOperationRequest<FeedVars> op,
                                                               std::deque<FeedAnswer>* answers) {
      // An empty optional marks the end of the stream, and further calls keep returning it.
      if (answers->empty()) co_return std::nullopt;
      FeedAnswer a = answers->front();
      // Taken off before any wait or throw, so after a failure the following next() goes on with
      // the answer behind it.
      answers->pop_front();
      if (a.kind == FeedAnswer::Kind::Timeout) {
        // The wait is on the injected time, so the time-out comes when the test has moved the
        // clock that far, not after real seconds.
        co_await time->wait(std::chrono::milliseconds(TestFeedRepository::kTimeoutMs));
        throw FeedTimeoutError();
      }
      // Without a delay the wait is skipped altogether, so the answer is ready without the clock
      // moving.
      if (a.delay.count() > 0) co_await time->wait(a.delay);
      TestFeedResponse r;
      r.dataSource = a.source;
      // Every response carries its request, those with errors or no data included.
      r.operationRequest = op;
      switch (a.kind) {
        case FeedAnswer::Kind::Data:
          r.data = FeedPage{a.items};
          break;
        case FeedAnswer::Kind::GraphqlError:
          r.graphqlErrors = std::vector<std::string>{a.text};
          break;
        case FeedAnswer::Kind::LinkError:
          r.linkException = a.text;
          break;
        case FeedAnswer::Kind::NoData:
          break;
        case FeedAnswer::Kind::Throw:
          // Reached after the delay, so the failure surfaces from the awaited next() at the
          // scripted time, not from getFeed.
          throw std::runtime_error(a.text);
        // Already thrown above; listed to keep the switch complete.
        case FeedAnswer::Kind::Timeout:
          break;
      }
      co_return std::optional<TestFeedResponse>(r);
    }

    std::shared_ptr<ManualTime> time_;
    FeedOperationRequest<FeedVars> op_;
    std::deque<FeedAnswer> answers_;
  };

  // Shared with every stream made here, so advancing one clock drives them all.
  std::shared_ptr<ManualTime> time_;
  std::deque<Scripted> scripts_;
};

extern const state::Provider<std::shared_ptr<TestFeedRepository>> testFeedRepositoryProvider;

// A missing page reads as an empty one, so a response without data needs no special case.
inline std::vector<FeedItem> pageOf(const FeedPage* page) { return page ? page->items : std::vector<FeedItem>{}; }

// Feed holders as the screens make them: one per request.
class TestFeed final : public TestFeedNotifier {
 public:
  explicit TestFeed(const std::string& request)
      : TestFeedNotifier(testFeedRepositoryProvider, request, pageOf, "test_feed") {}
};
// Differs from TestFeed only in the options it passes; both read the same repository provider.
class TestNetworkFeed final : public TestFeedNotifier {
 public:
  explicit TestNetworkFeed(const std::string& request)
      : TestFeedNotifier(testFeedRepositoryProvider, request, pageOf, "test_feed", Options{false, {}}) {}
};
extern const state::NotifierFamily<TestFeed, std::string> testFeedFamily;
extern const state::NotifierFamily<TestNetworkFeed, std::string> testNetworkFeedFamily;

}  // namespace vorlane::fakes
