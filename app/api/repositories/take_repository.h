/*
 * Declares the take repository's interface and its GraphQL implementation. Feed pages are read as
 * typed responses, batch results as raw ones.
 */
#pragma once

#include <string>
#include <vector>

#include "app/api/repositories/graphql_repository.h"
#include "gql/schema/uid_type.h"
#include "gql/takes/batch_delete_take.h"
#include "gql/takes/batch_export_take.h"
#include "gql/takes/get_take_feed_peek.h"
#include "gql/takes/graphql/request_models/take_feed_request.h"

namespace vorlane::api {

using TakeFeedRepository = RepositoryBase<gql::TakeFeedRequest, RecordValue<gql::GGetTakeFeedPeekData>,
                                          RecordValue<gql::GGetTakeFeedPeekVars>>;

// Extends the paged feed contract, so getFeed must be implemented along with the batch calls.
class TakeRepository : public TakeFeedRepository {
 public:
  // One uidType covers the whole list, so uids of different types need separate calls.
  virtual ResponseStreamPtr batchExport(gql::GUidType uidType, const std::vector<std::string>& uids) = 0;
  virtual ResponseStreamPtr batchDelete(gql::GUidType uidType, const std::vector<std::string>& uids) = 0;
};

// The inherited constructor takes the client source and the delay. Private inheritance hides the
// send helpers from users of this class.
class TakeRepositoryImpl final : public TakeRepository, private GraphqlRepository {
 public:
  using GraphqlRepository::GraphqlRepository;

  // Request id "<requestId>-<skip>-<limit>"; never a filter block.
  std::shared_ptr<Stream> getFeed(const gql::TakeFeedRequest& request, int skip, int limit,
                                  gql::FetchPolicy policy) override;
  // Network only, 5 s time-out.
  ResponseStreamPtr batchExport(gql::GUidType uidType, const std::vector<std::string>& uids) override;
  ResponseStreamPtr batchDelete(gql::GUidType uidType, const std::vector<std::string>& uids) override;
};

}  // namespace vorlane::api
