#pragma once

#include "app/api/repositories/graphql_repository.h"
#include "gql/renders/get_render_feed_peek.h"
#include "gql/renders/graphql/request_models/render_feed_request.h"

namespace vorlane::api {

using RenderFeedRepository = RepositoryBase<gql::RenderFeedRequest, RecordValue<gql::GGetRenderFeedPeekData>,
                                            RecordValue<gql::GGetRenderFeedPeekVars>>;

class RenderRepository : public RenderFeedRepository {};

class RenderRepositoryIml final : public RenderRepository, private GraphqlRepository {
 public:
  RenderRepositoryIml(ClientSource client, std::shared_ptr<Delay> delay);

  // The page's request id is the feed's, with skip and limit, when the feed has one; the
  // request's single take uid and version uid are not sent.
  std::shared_ptr<Stream> getFeed(const gql::RenderFeedRequest& request, int skip, int limit,
                                  gql::FetchPolicy policy) override;
};

}  // namespace vorlane::api
