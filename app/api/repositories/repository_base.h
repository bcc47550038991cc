#pragma once

// The feed side of a GraphQL repository: one paged feed query, asked page by page. A page is
// answered by a stream of client responses (the cache's, then the network's, as the fetch
// policy allows).

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/api/graphql/first_answer.h"
#include "app/data_models/common/data_source.h"
#include "gql/runtime/fetch_policy.h"
#include "gql/runtime/record.h"

namespace vorlane {

// A shared API record compared by value, as records are.
template <typename T>
class RecordValue {
 public:
  RecordValue() = default;
  RecordValue(std::shared_ptr<const T> record) : record_(std::move(record)) {}

  const T* get() const { return record_.get(); }
  const T& operator*() const { return *record_; }
  const T* operator->() const { return record_.get(); }
  explicit operator bool() const { return record_ != nullptr; }
  const std::shared_ptr<const T>& shared() const { return record_; }

  bool operator==(const RecordValue& o) const {
    if (!record_ || !o.record_) return !record_ && !o.record_;
    return record_ == o.record_ ||
           static_cast<const gql::RecordData&>(*record_) == static_cast<const gql::RecordData&>(*o.record_);
  }

 private:
  std::shared_ptr<const T> record_;
};

// The exact query request of one page: what a row's page can be patched through in the cache.
template <typename TVars>
struct FeedOperationRequest {
  std::string requestId;  // the feed's id, "-", skip, "-", limit
  TVars vars;
  int skip = 0;
  int limit = 0;
  gql::FetchPolicy fetchPolicy = gql::FetchPolicy::NetworkOnly;
  // The operation request sent for the page: what the cache reads and writes the page by.
  RecordValue<gql::RecordData> request = {};

  // The page this request asks for.
  int pageKey() const { return limit > 0 ? skip / limit : 0; }
  bool operator==(const FeedOperationRequest&) const = default;
};

// "<feed id>-<skip>-<limit>"
inline std::string feedPageRequestId(const std::string& feedId, int skip, int limit) {
  return feedId + "-" + std::to_string(skip) + "-" + std::to_string(limit);
}

template <typename TData, typename TVars>
struct FeedResponse {
  std::optional<TData> data;
  DataSource dataSource = DataSource::None_;
  std::optional<std::vector<std::string>> graphqlErrors;  // messages; absent when none
  std::optional<std::string> linkException;
  FeedOperationRequest<TVars> operationRequest;

  bool hasErrors() const { return (graphqlErrors && !graphqlErrors->empty()) || linkException.has_value(); }
};

// Raised by a feed stream that yields nothing within the repository's time-out: the time-out of
// every answer awaited.
using FeedTimeoutError = api::AnswerTimeoutError;

template <typename TData, typename TVars>
class FeedStream {
 public:
  virtual ~FeedStream() = default;
  // The next response; absent once the stream has ended. Raises FeedTimeoutError on a time-out.
  virtual QCoro::Task<std::optional<FeedResponse<TData, TVars>>> next() = 0;
};

template <typename TRequest, typename TData, typename TVars>
class RepositoryBase {
 public:
  using Request = TRequest;
  using Data = TData;
  using Vars = TVars;
  using Stream = FeedStream<TData, TVars>;

  // Repositories give up on a page after this long without a response.
  static constexpr int kTimeoutMs = 10'000;

  virtual ~RepositoryBase() = default;
  virtual std::shared_ptr<Stream> getFeed(const TRequest& request, int skip, int limit, gql::FetchPolicy policy) = 0;
};

}  // namespace vorlane
