/*
 * Asks the identity service for its current user on each call and awaits that user's token; a
 * missing service, a missing user and a caught exception all come back as nullopt.
 */
#include "app/state/rest/identity_id_token_source.h"

#include "app/utils/logging.h"

namespace vorlane {

QCoro::Task<std::optional<QString>> IdentityIdTokenSource::idToken(bool forceRefresh) {
  // This handle shares ownership, so the user outlives the co_await even if another signs in
  // meanwhile.
  const IdentityUserPtr user = identity_ ? identity_->currentUser() : nullptr;
  if (!user) co_return std::nullopt;
  try {
    QString token = co_await user->idToken(forceRefresh);
    co_return std::optional<QString>(std::move(token));
  } catch (const IdentityError& e) {
    Logger::get("identity_id_token_source").warning("no ID token: " + e.code());
  } catch (const std::exception&) {
    Logger::get("identity_id_token_source").warning("no ID token");
  }
  co_return std::nullopt;
}

}  // namespace vorlane
