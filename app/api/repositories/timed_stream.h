#pragma once

// Sending through the client of the moment, with the repositories' time-out watch: when no
// response arrives within the limit (from the start, then from each response), the stream
// carries the error "A timeout occured" and stays open, and the watch starts again.

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/api/graphql/graphql_client.h"
#include "app/api/repositories/repository_base.h"
#include "app/utils/clock.h"

namespace vorlane::api {

// The client to send through, read afresh for every request.
using ClientSource = std::function<QCoro::Task<GraphqlClientPtr>()>;

// Forwards every response of the client's stream for the request. A client that cannot be had
// gives one response with its failure as link failure (data source none).
ResponseStreamPtr sendThrough(const ClientSource& client, gql::RecordPtr request, std::shared_ptr<Delay> delay,
                              std::optional<Duration> timeout);

// A feed page's responses as the feed holders read them.
template <typename TData, typename TVars>
class GraphqlFeedStream final : public FeedStream<RecordValue<TData>, RecordValue<TVars>> {
 public:
  using Response = FeedResponse<RecordValue<TData>, RecordValue<TVars>>;

  GraphqlFeedStream(ResponseStreamPtr inner, FeedOperationRequest<RecordValue<TVars>> operationRequest)
      : inner_(std::move(inner)), operationRequest_(std::move(operationRequest)) {}

  QCoro::Task<std::optional<Response>> next() override {
    std::optional<GraphqlResponse> r = co_await inner_->next();
    if (!r) co_return std::nullopt;
    Response out;
    if (auto data = r->dataAs<TData>()) out.data = RecordValue<TData>(std::move(data));
    out.dataSource = r->dataSource;
    if (r->graphqlErrors) {
      std::vector<std::string> messages;
      for (const auto& e : *r->graphqlErrors) messages.push_back(e.message);
      out.graphqlErrors = std::move(messages);
    }
    out.linkException = r->linkException;
    out.operationRequest = operationRequest_;
    co_return std::optional<Response>(std::move(out));
  }

 private:
  ResponseStreamPtr inner_;
  FeedOperationRequest<RecordValue<TVars>> operationRequest_;
};

// The page request as the feed holders see it.
template <typename TVars, typename TReq>
FeedOperationRequest<RecordValue<TVars>> feedOperationRequestOf(const std::shared_ptr<const TReq>& request, int skip,
                                                                int limit, gql::FetchPolicy policy) {
  FeedOperationRequest<RecordValue<TVars>> op;
  op.requestId = request->requestId().value_or("");
  op.vars = RecordValue<TVars>(std::static_pointer_cast<const TVars>(request->vars().shared_from_this()));
  op.skip = skip;
  op.limit = limit;
  op.fetchPolicy = policy;
  op.request = RecordValue<gql::RecordData>(request);
  return op;
}

}  // namespace vorlane::api
