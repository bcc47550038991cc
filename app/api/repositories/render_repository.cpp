/*
 * Serves render feed pages by adjusting the generated page request before sending it. sendFeed
 * receives the rebuilt request, so the id and variables reported with each response match what was
 * sent.
 */
#include "app/api/repositories/render_repository.h"

#include "app/utils/logging.h"

namespace vorlane::api {

RenderRepositoryIml::RenderRepositoryIml(ClientSource client, std::shared_ptr<Delay> delay)
    : GraphqlRepository(std::move(client), std::move(delay)) {
  Logger::get("render_repository").fine("building renderRepository instance");
}

std::shared_ptr<RenderRepositoryIml::Stream> RenderRepositoryIml::getFeed(const gql::RenderFeedRequest& request,
                                                                          int skip, int limit,
                                                                          gql::FetchPolicy policy) {
  // For feed id "abc", skip 20 and limit 10, the rebuilt request gets the id "abc-20-10".
  auto page = gql::renderFeedPageReq(request, skip, limit, policy)->rebuild([&](gql::GGetRenderFeedPeekReqBuilder& b) {
    // A feed with an id has a stream of its own per page, shared with no other feed.
    if (const auto& id = request.requestId()) b.set_requestId(feedPageRequestId(*id, skip, limit));
    // This relies on feed_filter_in() giving a handle onto the nested builder; with a detached
    // copy both uids would stay in the request.
    auto filter = b.vars().feed_filter_in();
    filter.set_take_uid(std::nullopt);
    filter.set_composable_version_uid(std::nullopt);
  });
  return sendFeed<gql::GGetRenderFeedPeekData, gql::GGetRenderFeedPeekVars>(page, skip, limit, policy);
}

}  // namespace vorlane::api
