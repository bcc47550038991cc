#pragma once

// The state holder behind every long list: pages through one feed query of a repository and
// keeps the rows of all pages loaded so far. The first page is asked cache-and-network so the
// list shows at once from the local cache; when that answer came from the cache, a network-only
// fetch of the same page follows and its rows replace the cached ones in place.
//
// Every load carries the generation it began in; refresh and reload start a new one, and answers
// of older loads are dropped. Pages land at their place by key, over the rows current when they
// land, so overlapping loads neither drop nor duplicate rows, and rows deleted locally are kept
// out of pages that land later.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/api/graphql/first_answer.h"
#include "app/api/repositories/repository_base.h"
#include "app/data_models/common/backend_error_message.h"
#include "app/state/common/infinite_scroll_state.h"
#include "app/state/container.h"
#include "app/state/platform/clock_providers.h"
#include "app/utils/clock.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace feed_texts {
inline constexpr char kNoConnection[] = "Failed to connect to Vorlane.";
inline constexpr char kFetchError[] = "An error occured while fetching: ";
inline constexpr char kUnknownFetchError[] = "An unknown error occured while fetching.";
inline constexpr char kTimeout[] = "A timeout occured while fetching data";
inline constexpr char kLoadError[] = "An error occured while loading feed";
}  // namespace feed_texts

// The user text of a failed feed response.
template <typename Response>
std::string feedErrorMessage(const Response& response) {
  if (!response.graphqlErrors || response.graphqlErrors->empty()) return feed_texts::kNoConnection;
  if (auto backend = BackendErrorMessage::fromJsonText(response.graphqlErrors->front())) {
    return feed_texts::kFetchError + std::to_string(backend->code);
  }
  return feed_texts::kUnknownFetchError;
}

template <typename TRecord, typename TRequest, typename TData, typename TVars>
class InfiniteScrollNotifier : public state::StateHolder<InfiniteScrollState<TRecord, TData, TVars>> {
 public:
  using State = InfiniteScrollState<TRecord, TData, TVars>;
  using Row = ResultData<TRecord, TData, TVars>;
  using Rows = std::vector<Row>;
  using Records = FeedRows<Row>;  // the state's rows, shared page by page
  using Repository = RepositoryBase<TRequest, TData, TVars>;
  using RepositoryProvider = state::Provider<std::shared_ptr<Repository>>;
  using Response = FeedResponse<TData, TVars>;
  using OperationRequest = FeedOperationRequest<TVars>;
  // The rows of a page's result; an empty list when there is no result.
  using Extractor = std::function<std::vector<TRecord>(const TData*)>;
  using RowId = std::function<std::string(const TRecord&)>;

  struct Options {
    bool useCachedFirstPage = true;
    // Identity of a record for keeping locally deleted rows out; records compare whole without it.
    RowId rowId;
  };

  InfiniteScrollNotifier(const RepositoryProvider& repository, TRequest request, Extractor extractor,
                         std::string loggerName, Options options = {})
      : repository_(&repository),
        request_(std::move(request)),
        extractor_(std::move(extractor)),
        log_(&Logger::get(loggerName)),
        options_(std::move(options)) {}

  const TRequest& request() const { return request_; }

  // The rows of the page (after its second fetch when there was one); every row when the page
  // was loaded already; absent when it failed (the failure is then in the state's error) or was
  // overtaken by a refresh or reload. Failures other than a failed response or a time-out are
  // raised after the state took them.
  QCoro::Task<std::optional<Rows>> load(int pageKey, int limit, bool doSecondaryFetch = true) {
    return loadPage(this, this->guard(), pageKey, limit, doSecondaryFetch);
  }

  // Loads the last page again, then the one after it; true when that worked. With no page
  // recorded (after a failed refresh) it loads the first page again over the rows shown.
  QCoro::Task<bool> retry(int limit) { return retryPages(this, this->guard(), limit); }

  // Loads the first page again over the rows shown; page 0's rows then replace them all.
  QCoro::Task<> refresh(int limit) { return refreshPages(this, this->guard(), limit); }

  // Drops every row and page; the view asks for page 0 again.
  void reload(int /*limit*/) {
    log_->info("reload...");
    startGeneration();
    State next;
    next.reloading = true;
    publish(std::move(next));
  }

  // Removes the first row equal to `row`.
  void deleteRow(const Row& row) {
    State next = this->state();
    if (next.records) {
      const Records& records = *next.records;
      for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i] == row) {
          rememberDeleted(records[i].result);
          next.records = records.withoutAt(i);
          break;
        }
      }
    }
    next.deleteCount += 1;
    next.pages = spansOf(next.records);
    publish(std::move(next));
  }

  // Calls back for every row passing the test, in order, then removes them all.
  void deleteWhere(const std::function<bool(const Row&)>& test,
                   const std::function<void(const TRecord&, const OperationRequest&)>& callback) {
    State next = this->state();
    if (next.records) {
      std::vector<const Row*> removed;
      for (const Row& r : *next.records) {
        if (test(r)) removed.push_back(&r);
      }
      for (const Row* r : removed) {
        if (callback) callback(r->result, r->operationRequest);
        rememberDeleted(r->result);
      }
      next.records = next.records->without(test);
    }
    next.deleteCount += 1;
    next.pages = spansOf(next.records);
    publish(std::move(next));
  }

  std::vector<TRecord> getData() const {
    std::vector<TRecord> out;
    if (const auto& records = this->state().records) {
      out.reserve(records->size());
      for (const Row& r : *records) out.push_back(r.result);
    }
    return out;
  }

 protected:
  State build() override { return State{}; }

 private:
  static QCoro::Task<std::optional<Rows>> loadPage(InfiniteScrollNotifier* self, state::WorkGuard lifetime, int key,
                                                   int limit, bool doSecondaryFetch) {
    Logger& log = *self->log_;
    const std::string tag = "[" + std::to_string(key) + "] ";
    if (self->state().hasPage(key)) {
      log.finest(tag + "skipping loading state.previousPageKeys=" + keysText(self->state().previousPageKeys));
      std::shared_ptr<Delay> delay = self->ref().read(delayProvider);
      co_await delay->wait(Duration::zero());
      if (lifetime.expired()) co_return std::nullopt;
      self->publish(State(self->state()));
      const std::optional<Records>& all = self->state().records;
      co_return std::optional<Rows>(all ? all->toVector() : Rows{});
    }

    const int skip = key * limit;
    const State& now = self->state();
    const bool cacheFirst = self->options_.useCachedFirstPage && key == 0 && !now.reloading && !now.refreshing;
    const gql::FetchPolicy policy = cacheFirst ? gql::FetchPolicy::CacheAndNetwork : gql::FetchPolicy::NetworkOnly;
    log.info(tag + "fetching (" + policy.toString() + ") skip=" + std::to_string(skip) +
             " limit=" + std::to_string(limit));
    const state::WorkGuard guard = self->generations_.current(lifetime);
    std::shared_ptr<Repository> repository = self->ref().read(*self->repository_);
    const TRequest request = self->request_;

    try {
      std::optional<Fetched> first = co_await fetch(self, guard, repository, request, skip, limit, policy, tag);
      if (!first || !self->landPage(key, limit, first->rows, first->response, guard)) co_return std::nullopt;
      log.finer(tag + "fetch complete");

      if (!doSecondaryFetch || first->response.dataSource != DataSource::Cache) {
        co_return std::optional<Rows>(wrap(first->rows, first->response));
      }
      log.info(tag + "fetching (secondary) " + gql::FetchPolicy::NetworkOnly.toString() +
               " skip=" + std::to_string(skip) + " limit=" + std::to_string(limit));
      std::optional<Fetched> second = co_await fetch(self, guard, repository, request, skip, limit,
                                                     gql::FetchPolicy::NetworkOnly, tag + "(secondary) ");
      if (!second || !self->replacePage(key, limit, second->rows, second->response, guard)) co_return std::nullopt;
      co_return std::optional<Rows>(wrap(second->rows, second->response));
    } catch (const FeedTimeoutError&) {
      if (guard.expired()) co_return std::nullopt;
      log.severe(tag + "timeout");
      self->failWith(feed_texts::kTimeout, guard);
      co_return std::nullopt;
    } catch (const std::exception& e) {
      if (!guard.expired()) {
        log.severe(std::string("load error: ") + e.what());
        self->failWith(feed_texts::kLoadError, guard);
      }
      throw;
    }
  }

  struct Fetched {
    Response response;
    std::vector<TRecord> rows;
  };

  // One answer for a page and its rows; none when the holder went meanwhile, or when the answer
  // failed (the failure is then the state's error).
  static QCoro::Task<std::optional<Fetched>> fetch(InfiniteScrollNotifier* self, state::WorkGuard guard,
                                                   std::shared_ptr<Repository> repository, TRequest request, int skip,
                                                   int limit, gql::FetchPolicy policy, std::string tag) {
    std::shared_ptr<typename Repository::Stream> stream = repository->getFeed(request, skip, limit, policy);
    std::optional<Response> answer = co_await api::firstAnswer(std::move(stream));
    if (!answer) throw std::runtime_error("the feed stream ended without an answer");
    if (guard.expired()) co_return std::nullopt;
    Response response = std::move(*answer);
    Logger& log = *self->log_;
    log.finer(tag + "incomming data(" + std::string(toString(response.dataSource)) + ")");
    if (response.hasErrors() || !response.data) {
      self->fail(response, guard);
      co_return std::nullopt;
    }
    std::vector<TRecord> rows = self->extractor_(&*response.data);
    log.fine(tag + "received " + std::to_string(rows.size()) + " records");
    co_return std::optional<Fetched>(Fetched{std::move(response), std::move(rows)});
  }

  static QCoro::Task<bool> retryPages(InfiniteScrollNotifier* self, state::WorkGuard lifetime, int limit) {
    self->log_->info("retry");
    if (self->state().previousPageKeys.empty()) {
      std::optional<Rows> first = co_await restart(self, lifetime, limit);
      if (lifetime.expired()) co_return false;
      if (!first) self->log_->finer("an error occired during retry");
      co_return first.has_value();
    }
    const int last = self->state().previousPageKeys.back();
    {
      State next = self->state();
      if (next.records) {
        // Exactly the rows of that page, wherever deletes have left them.
        next.records = next.records->withoutPage(last);
      }
      next.previousPageKeys.pop_back();
      next.error.reset();
      next.deleteCount = 0;
      next.pages = spansOf(next.records);
      self->pageFull_.erase(last);
      self->publish(std::move(next));
    }
    std::optional<Rows> again = co_await self->load(last, limit);
    if (lifetime.expired()) co_return false;
    if (!again) {
      self->log_->finer("an error occired during retry");
      co_return false;
    }
    {
      State next = self->state();
      next.error.reset();
      self->publish(std::move(next));
    }
    if (std::optional<int> following = self->state().nextPageKey) {
      co_await self->load(*following, limit);
    }
    co_return true;
  }

  static QCoro::Task<> refreshPages(InfiniteScrollNotifier* self, state::WorkGuard lifetime, int limit) {
    if (lifetime.expired() || !self->mounted() || self->state().refreshing) co_return;
    self->log_->info("refreshing...");
    co_await restart(self, lifetime, limit);
  }

  // Page 0 again, network-only, over the rows shown.
  static QCoro::Task<std::optional<Rows>> restart(InfiniteScrollNotifier* self, state::WorkGuard lifetime, int limit) {
    self->startGeneration();
    State next = self->state();
    next.previousPageKeys.clear();
    next.error.reset();
    next.refreshing = true;
    next.deleteCount = 0;
    self->publish(std::move(next));
    std::optional<Rows> rows = co_await self->load(0, limit);
    if (lifetime.expired()) co_return std::nullopt;
    co_return std::optional<Rows>(rows);
  }

  // --- landing -------------------------------------------------------------------------------

  // Puts a page's first answer in place; false when the answer is of an older generation.
  bool landPage(int key, int limit, const std::vector<TRecord>& rows, const Response& response,
                const state::WorkGuard& generation) {
    const std::string tag = "[" + std::to_string(key) + "] ";
    if (generation.superseded()) {
      log_->fine(tag + "dropped: the feed was refreshed or reloaded meanwhile");
      return false;
    }
    State next = this->state();
    const Records current = next.previousPageKeys.empty() ? Records{} : next.records.value_or(Records{});
    const std::size_t start = placeOf(current, key).first;
    log_->fine(tag + "inserting from " + std::to_string(start) + " to " +
               std::to_string(static_cast<long long>(start + rows.size()) - 1));
    next.records = current.withPage(key, keptRows(rows, response));
    if (key == 0) next.recordsHash = hashOf(std::vector<TRecord>{});
    if (!next.hasPage(key)) next.previousPageKeys.push_back(key);
    publishLanded(std::move(next), key, static_cast<int>(rows.size()) >= limit);
    return true;
  }

  // Puts a page's network rows over its cached ones, in place.
  bool replacePage(int key, int limit, const std::vector<TRecord>& rows, const Response& response,
                   const state::WorkGuard& generation) {
    const std::string tag = "[" + std::to_string(key) + "] ";
    if (generation.superseded() || !this->state().hasPage(key)) {
      log_->fine(tag + "(secondary) dropped: the page was refreshed, reloaded or retried meanwhile");
      return false;
    }
    if (rows.empty()) return true;  // an empty network page leaves the cached rows shown
    State next = this->state();
    const Records current = next.records.value_or(Records{});
    auto [start, end] = placeOf(current, key);
    log_->fine(tag + "cutting and replacing " + std::to_string(start) + " to " +
               std::to_string(static_cast<long long>(end) - 1) + ", with " + std::to_string(start) + " to " +
               std::to_string(static_cast<long long>(start + rows.size()) - 1));
    next.records = current.withPage(key, keptRows(rows, response));
    if (key == 0) next.recordsHash = hashOf(rows);
    // A short cached page that the network fills (or the reverse) moves the end of the feed.
    publishLanded(std::move(next), key, static_cast<int>(rows.size()) >= limit);
    return true;
  }

  // Publishes the rows with page `key` landed: whether it came back full decides the next key.
  void publishLanded(State next, int key, bool full) {
    pageFull_[key] = full;
    next.nextPageKey = nextKey(next.previousPageKeys);
    next.refreshing = false;
    next.reloading = false;
    next.pages = spansOf(next.records);
    publish(std::move(next));
  }

  void fail(const Response& response, const state::WorkGuard& generation) {
    log_->severe("graphqlErrors=" +
                 (response.graphqlErrors ? keysTextOf(*response.graphqlErrors) : std::string("null")));
    log_->severe("linkException=" + response.linkException.value_or("null"));
    failWith(feedErrorMessage(response), generation);
  }

  void failWith(const std::string& text, const state::WorkGuard& generation) {
    if (generation.superseded()) return;  // an older load's failure is no longer the feed's
    State next = this->state();
    next.error = text;
    next.reloading = false;
    next.refreshing = false;
    publish(std::move(next));
  }

  // --- helpers -------------------------------------------------------------------------------

  void publish(State next) { this->setState(std::move(next)); }

  void startGeneration() {
    generations_.supersede();
    pageFull_.clear();
  }

  std::optional<int> nextKey(const std::vector<int>& keys) const {
    if (keys.empty()) return std::nullopt;
    const int last = *std::max_element(keys.begin(), keys.end());
    auto full = pageFull_.find(last);
    if (full == pageFull_.end() || !full->second) return std::nullopt;
    return last + 1;
  }

  // The rows of a page as rows of the feed, without those deleted here.
  Rows keptRows(const std::vector<TRecord>& rows, const Response& response) const {
    Rows out;
    out.reserve(rows.size());
    for (const TRecord& r : rows) {
      if (!isDeleted(r)) out.push_back(Row{r, response.dataSource, response.operationRequest});
    }
    return out;
  }

  static Rows wrap(const std::vector<TRecord>& rows, const Response& response) {
    Rows out;
    out.reserve(rows.size());
    for (const TRecord& r : rows) out.push_back(Row{r, response.dataSource, response.operationRequest});
    return out;
  }

  // [first, end) of the rows of page `key` (empty at its place when none).
  static std::pair<std::size_t, std::size_t> placeOf(const Records& rows, int key) {
    std::size_t first = 0;
    for (const FeedPageSpan& span : rows.spans()) {
      if (span.key == key) return {first, first + static_cast<std::size_t>(span.count)};
      if (span.key > key) break;
      first += static_cast<std::size_t>(span.count);
    }
    return {first, first};
  }

  static std::vector<FeedPageSpan> spansOf(const std::optional<Records>& rows) {
    return rows ? rows->spans() : std::vector<FeedPageSpan>{};
  }

  void rememberDeleted(const TRecord& record) {
    if (options_.rowId) deletedIds_.push_back(options_.rowId(record));
    else deletedRecords_.push_back(record);
  }

  bool isDeleted(const TRecord& record) const {
    if (options_.rowId) {
      if (deletedIds_.empty()) return false;
      const std::string id = options_.rowId(record);
      return std::find(deletedIds_.begin(), deletedIds_.end(), id) != deletedIds_.end();
    }
    return std::find(deletedRecords_.begin(), deletedRecords_.end(), record) != deletedRecords_.end();
  }

  static std::size_t hashOf(const std::vector<TRecord>& rows) {
    std::size_t h = 17;
    for ([[maybe_unused]] const TRecord& r : rows) {
      if constexpr (requires { std::hash<TRecord>{}(r); }) {
        h = h * 31 + std::hash<TRecord>{}(r);
      } else {
        h = h * 31;
      }
    }
    return h;
  }

  static std::string keysText(const std::vector<int>& keys) {
    std::string out = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) out += (i ? ", " : "") + std::to_string(keys[i]);
    return out + "]";
  }

  static std::string keysTextOf(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out + "]";
  }

  const RepositoryProvider* repository_;
  TRequest request_;
  Extractor extractor_;
  Logger* log_;
  Options options_;
  state::WorkTurns generations_;  // refresh and reload begin a new one
  std::map<int, bool> pageFull_;  // per loaded page of this generation: whether it came back full
  std::vector<std::string> deletedIds_;
  std::vector<TRecord> deletedRecords_;
};

}  // namespace vorlane
