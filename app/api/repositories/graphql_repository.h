#pragma once

// What every repository shares: the client source, read afresh for every call, and the delay
// the time-out watch runs on. Repositories keep no state and interpret no results.

#include <chrono>
#include <memory>
#include <optional>

#include "app/api/repositories/timed_stream.h"

namespace vorlane::api {

inline constexpr Duration kFeedTimeout = std::chrono::seconds(10);
inline constexpr Duration kBatchTimeout = std::chrono::seconds(5);

class GraphqlRepository {
 public:
  GraphqlRepository(ClientSource client, std::shared_ptr<Delay> delay)
      : client_(std::move(client)), delay_(std::move(delay)) {}

 protected:
  ResponseStreamPtr send(gql::RecordPtr request, std::optional<Duration> timeout = std::nullopt) const {
    return sendThrough(client_, std::move(request), delay_, timeout);
  }

  template <typename TData, typename TVars, typename TReq>
  std::shared_ptr<GraphqlFeedStream<TData, TVars>> sendFeed(const std::shared_ptr<const TReq>& request, int skip,
                                                            int limit, gql::FetchPolicy policy) const {
    return std::make_shared<GraphqlFeedStream<TData, TVars>>(
        send(request, kFeedTimeout), feedOperationRequestOf<TVars>(request, skip, limit, policy));
  }

 private:
  ClientSource client_;
  std::shared_ptr<Delay> delay_;
};

}  // namespace vorlane::api
