#pragma once

#include "app/api/repositories/graphql_repository.h"
#include "gql/runtime/fetch_policy.h"

namespace vorlane::api {

class RemoteConfgRepository {
 public:
  virtual ~RemoteConfgRepository() = default;
  // The latest configuration's responses with the given policy; silent for 10 s, the stream
  // carries "A timeout occured" and stays open.
  virtual ResponseStreamPtr getLatestRemoteConfig(gql::FetchPolicy policy) = 0;
};

class RemoteConfgRepositoryImpl final : public RemoteConfgRepository, private GraphqlRepository {
 public:
  RemoteConfgRepositoryImpl(ClientSource client, std::shared_ptr<Delay> delay);
  ResponseStreamPtr getLatestRemoteConfig(gql::FetchPolicy policy) override;
};

}  // namespace vorlane::api
