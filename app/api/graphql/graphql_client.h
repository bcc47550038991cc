#pragma once

// The GraphQL client: one response stream per request id (or, without one, per equal request),
// the fetch policies over the normalized cache, and the link chain to the endpoint. A request
// is executed when it is given; one whose id is already open is executed again and answered on
// the stream already open for it, which every reader of that id sees. Each reader first gets a
// placeholder response (data source none).

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/api/graphql/links.h"
#include "app/api/graphql/normalized_cache.h"
#include "app/api/graphql/response_stream.h"
#include "gql/runtime/fetch_policy.h"

namespace vorlane::api {

class GraphqlClient : public std::enable_shared_from_this<GraphqlClient> {
 public:
  GraphqlClient(std::shared_ptr<Link> link, std::shared_ptr<NormalizedCache> cache);
  ~GraphqlClient();

  ResponseStreamPtr request(gql::RecordPtr operationRequest);
  template <class Req>
  ResponseStreamPtr request(const std::shared_ptr<const Req>& operationRequest) {
    return request(gql::RecordPtr(operationRequest));
  }

  const std::shared_ptr<NormalizedCache>& cache() const { return cache_; }

  // The request's own policy, else the default of its kind: cache-and-network for queries,
  // no-cache for mutations.
  static gql::FetchPolicy policyOf(const gql::RecordData& request);

  struct Channel;

 private:
  std::shared_ptr<Link> link_;
  std::shared_ptr<NormalizedCache> cache_;
  std::unordered_map<std::string, std::weak_ptr<Channel>> channels_;
};

using GraphqlClientPtr = std::shared_ptr<GraphqlClient>;

}  // namespace vorlane::api
