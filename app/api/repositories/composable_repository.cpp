/*
 * Turns feed pages and four other calls into generated request objects and hands them to the
 * helpers inherited from GraphqlRepository. Feed pages go through sendFeed, which arms the 10 s
 * watch. The rest use plain send without a timeout, so their readers wait as long as the client's
 * stream stays silent.
 */
#include "app/api/repositories/composable_repository.h"

#include "app/utils/logging.h"

namespace vorlane::api {

ComposableRepositoryImpl::ComposableRepositoryImpl(ClientSource client, std::shared_ptr<Delay> delay)
    : GraphqlRepository(std::move(client), std::move(delay)) {
  Logger::get("composables_repo").fine("building composableRepository instance");
}

std::shared_ptr<ComposableRepositoryImpl::Stream> ComposableRepositoryImpl::getFeed(
    const gql::ComposableFeedRequest& request, int skip, int limit, gql::FetchPolicy policy) {
  // skip and limit are passed twice, for the request and for the record attached to responses.
  // They must agree: 40 and 20 give page key 2.
  return sendFeed<gql::GGetComposableFeedPeekData, gql::GGetComposableFeedPeekVars>(
      gql::composableFeedPageReq(request, skip, limit, policy), skip, limit, policy);
}

ResponseStreamPtr ComposableRepositoryImpl::createComposable(const gql::GCreateComposableVarsBuilder& vars) {
  // No fetch policy is set, so the builder's default applies.
  return send(gql::GCreateComposableReq::create([&](gql::GCreateComposableReqBuilder& b) { b.set_vars(vars); }));
}

ResponseStreamPtr ComposableRepositoryImpl::updateComposableVersion(
    const gql::GUpdateComposableVersionVarsBuilder& vars) {
  return send(
      gql::GUpdateComposableVersionReq::create([&](gql::GUpdateComposableVersionReqBuilder& b) { b.set_vars(vars); }));
}

ResponseStreamPtr ComposableRepositoryImpl::generateSplatFromComposableVersion(
    const gql::GGenerateSplatVarsBuilder& vars) {
  return send(gql::GGenerateSplatReq::create([&](gql::GGenerateSplatReqBuilder& b) { b.set_vars(vars); }));
}

ResponseStreamPtr ComposableRepositoryImpl::regenerateSplatFromComposableVersion(
    const gql::GRegenerateSplatVarsBuilder& vars) {
  return send(gql::GRegenerateSplatReq::create([&](gql::GRegenerateSplatReqBuilder& b) { b.set_vars(vars); }));
}

}  // namespace vorlane::api
