/*
 * Sends one configuration query under the caller's fetch policy. The 10 s watch restarts at each
 * response, so after a cached answer the network gets a fresh 10 s.
 */
#include "app/api/repositories/remote_config_repository.h"

#include "gql/remote_config/get_remote_config_latest.h"

namespace vorlane::api {

RemoteConfgRepositoryImpl::RemoteConfgRepositoryImpl(ClientSource client, std::shared_ptr<Delay> delay)
    : GraphqlRepository(std::move(client), std::move(delay)) {}

ResponseStreamPtr RemoteConfgRepositoryImpl::getLatestRemoteConfig(gql::FetchPolicy policy) {
  return send(gql::GGetRemoteConfigLatestReq::create(
                  [&](gql::GGetRemoteConfigLatestReqBuilder& b) { b.set_fetchPolicy(policy); }),
              kFeedTimeout);
}

}  // namespace vorlane::api
