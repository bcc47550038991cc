#pragma once

// The two mutations of the QR sign-in: a new login token, and the custom sign-in token an
// approved login token is exchanged for. No time-out: the sign-in bounds its own waits.

#include <memory>
#include <string>

#include "app/api/repositories/graphql_repository.h"
#include "gql/login_tokens/create_login_token.h"
#include "gql/login_tokens/generate_auth_token.h"

namespace vorlane::api {

class LoginTokenRepository {
 public:
  virtual ~LoginTokenRepository() = default;
  virtual ResponseStreamPtr createLoginToken() = 0;
  virtual ResponseStreamPtr generateAuthToken(const gql::GGenerateAuthTokenVarsBuilder& vars) = 0;
};

class LoginTokenRepositoryImpl final : public LoginTokenRepository, private GraphqlRepository {
 public:
  LoginTokenRepositoryImpl(ClientSource client, std::shared_ptr<Delay> delay);
  ResponseStreamPtr createLoginToken() override;
  ResponseStreamPtr generateAuthToken(const gql::GGenerateAuthTokenVarsBuilder& vars) override;
};

}  // namespace vorlane::api
