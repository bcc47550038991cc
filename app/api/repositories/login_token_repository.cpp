/*
 * Both sign-in calls build a request and pass it to send without a timeout, so a caller needs its
 * own limit on how long it reads.
 */
#include "app/api/repositories/login_token_repository.h"

namespace vorlane::api {

LoginTokenRepositoryImpl::LoginTokenRepositoryImpl(ClientSource client, std::shared_ptr<Delay> delay)
    : GraphqlRepository(std::move(client), std::move(delay)) {}

ResponseStreamPtr LoginTokenRepositoryImpl::createLoginToken() {
  // The empty callback leaves the builder untouched, as this request takes no input.
  return send(gql::GCreateLoginTokenReq::create([](gql::GCreateLoginTokenReqBuilder&) {}));
}

ResponseStreamPtr LoginTokenRepositoryImpl::generateAuthToken(const gql::GGenerateAuthTokenVarsBuilder& vars) {
  return send(gql::GGenerateAuthTokenReq::create([&](gql::GGenerateAuthTokenReqBuilder& b) { b.set_vars(vars); }));
}

}  // namespace vorlane::api
