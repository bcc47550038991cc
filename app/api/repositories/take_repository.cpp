/*
 * Sends take feed pages and two batch operations on lists of uids. Feed pages are rebuilt without
 * their filter block and come back typed, under the 10 s watch. The batch calls share one shape,
 * with a uid type and a list copied into the input, and return raw responses under a 5 s watch.
 */
#include "app/api/repositories/take_repository.h"

namespace vorlane::api {

std::shared_ptr<TakeRepositoryImpl::Stream> TakeRepositoryImpl::getFeed(const gql::TakeFeedRequest& request, int skip,
                                                                        int limit, gql::FetchPolicy policy) {
  auto page = gql::takeFeedPageReq(request, skip, limit, policy)->rebuild([](gql::GGetTakeFeedPeekReqBuilder& b) {
    b.vars().feed_filter_in().set_filter_block(std::nullopt);
  });
  return sendFeed<gql::GGetTakeFeedPeekData, gql::GGetTakeFeedPeekVars>(page, skip, limit, policy);
}

ResponseStreamPtr TakeRepositoryImpl::batchExport(gql::GUidType uidType, const std::vector<std::string>& uids) {
  return send(gql::GBatchExportTakeReq::create([&](gql::GBatchExportTakeReqBuilder& b) {
                b.set_fetchPolicy(gql::FetchPolicy::NetworkOnly);
                auto input = b.vars().batch_export_in();
                input.set_uid_type(uidType);
                auto list = input.uids();
                // Uids are added in the caller's order with duplicates kept; an empty vector adds
                // none, and the request is still sent.
                for (const auto& uid : uids) list.add(uid);
              }),
              kBatchTimeout);
}

// A time-out here means silence, not failure: the delete may still take effect, and its response
// can still arrive on the same stream.
ResponseStreamPtr TakeRepositoryImpl::batchDelete(gql::GUidType uidType, const std::vector<std::string>& uids) {
  return send(gql::GBatchDeleteTakeReq::create([&](gql::GBatchDeleteTakeReqBuilder& b) {
                b.set_fetchPolicy(gql::FetchPolicy::NetworkOnly);
                auto input = b.vars().batch_delete_in();
                input.set_uid_type(uidType);
                auto list = input.uids();
                for (const auto& uid : uids) list.add(uid);
              }),
              kBatchTimeout);
}

}  // namespace vorlane::api
