#pragma once

// The REST clients' ID token: the sign-in service's current user's, none without a user or when
// the service cannot give one (the call then goes out without Authorization and is refused).

#include <memory>

#include "app/platform/identity_service.h"
#include "app/rest/id_token_source.h"

namespace vorlane {

class IdentityIdTokenSource final : public IdTokenSource {
 public:
  explicit IdentityIdTokenSource(std::shared_ptr<IdentityService> identity) : identity_(std::move(identity)) {}
  QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) override;

 private:
  std::shared_ptr<IdentityService> identity_;
};

}  // namespace vorlane
