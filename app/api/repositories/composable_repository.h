/*
 * Declares an abstract composable repository and the implementation that sends its calls through
 * GraphQL. Callers hold the interface, ask for feed pages or start one of the four other
 * operations, and read the answers from the returned stream. The feed yields typed pages, while
 * the other operations yield raw GraphqlResponse items.
 */
#pragma once

#include "app/api/repositories/graphql_repository.h"
#include "gql/composables/create_composable.h"
#include "gql/composables/generate_splat.h"
#include "gql/composables/get_composable_feed_peek.h"
#include "gql/composables/graphql/request_models/composable_feed_request.h"
#include "gql/composables/regenerate_splat.h"
#include "gql/composables/update_composable_version.h"

namespace vorlane::api {

using ComposableFeedRepository =
    RepositoryBase<gql::ComposableFeedRequest, RecordValue<gql::GGetComposableFeedPeekData>,
                   RecordValue<gql::GGetComposableFeedPeekVars>>;

// getFeed and the Stream type come from the feed base, so an implementer owes five methods, not
// four.
class ComposableRepository : public ComposableFeedRepository {
 public:
  // A client that cannot be obtained shows up as a response with linkException set, not as an
  // exception thrown by this call.
  virtual ResponseStreamPtr createComposable(const gql::GCreateComposableVarsBuilder& vars) = 0;
  virtual ResponseStreamPtr updateComposableVersion(const gql::GUpdateComposableVersionVarsBuilder& vars) = 0;
  virtual ResponseStreamPtr generateSplatFromComposableVersion(const gql::GGenerateSplatVarsBuilder& vars) = 0;
  virtual ResponseStreamPtr regenerateSplatFromComposableVersion(const gql::GRegenerateSplatVarsBuilder& vars) = 0;
};

// GraphqlRepository is a private base, so send and sendFeed stay out of reach of this class's
// users.
class ComposableRepositoryImpl final : public ComposableRepository, private GraphqlRepository {
 public:
  ComposableRepositoryImpl(ClientSource client, std::shared_ptr<Delay> delay);

  // Request id "<requestId>-<skip>-<limit>"; the reality-bridge, licence and tag filters of
  // the request are not sent.
  std::shared_ptr<Stream> getFeed(const gql::ComposableFeedRequest& request, int skip, int limit,
                                  gql::FetchPolicy policy) override;
  ResponseStreamPtr createComposable(const gql::GCreateComposableVarsBuilder& vars) override;
  ResponseStreamPtr updateComposableVersion(const gql::GUpdateComposableVersionVarsBuilder& vars) override;
  ResponseStreamPtr generateSplatFromComposableVersion(const gql::GGenerateSplatVarsBuilder& vars) override;
  ResponseStreamPtr regenerateSplatFromComposableVersion(const gql::GRegenerateSplatVarsBuilder& vars) override;
};

}  // namespace vorlane::api
