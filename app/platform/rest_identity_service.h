#pragma once

// The sign-in service over its public REST protocol: anonymous sign-up, custom-token sign-in and
// the refresh of ID tokens. The signed-in user's refresh token is kept in a SecretStore, so the
// next run restores the sign-in.

#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

#include "app/platform/identity_service.h"
#include "app/platform/secret_store.h"
#include "app/utils/clock.h"

namespace vorlane {

class RestIdentityService final : public IdentityService {
 public:
  // `baseUrl` holds the service's paths ("/identitytoolkit.googleapis.com/v1/...",
  // "/securetoken.googleapis.com/v1/token"); every call carries `apiKey`. Restoring the last
  // sign-in starts at once; `delay` times its patience (real time when none).
  RestIdentityService(QUrl baseUrl, QString apiKey, std::shared_ptr<SecretStore> secrets,
                      std::shared_ptr<const Clock> clock, std::shared_ptr<Delay> delay = nullptr);
  ~RestIdentityService() override;

  std::shared_ptr<void> listenUsers(UserListener listener) override;
  IdentityUserPtr currentUser() const override;

  QCoro::Task<IdentityUserPtr> signInAnonymously() override;
  QCoro::Task<IdentityUserPtr> signInWithCustomToken(QString customToken) override;
  QCoro::Task<> signOut() override;

  // Completes once the last sign-in has been restored, found missing or refused, or given up on.
  QCoro::Task<> restored();

  // How long the start waits for the secret store to give the last sign-in, counting only time
  // the loop was free to read the answer (not the start's own work): then the user stream
  // delivers no user (the sign-in page shows). A signed-in user read later still signs in, unless
  // another signed in meanwhile.
  static constexpr std::chrono::seconds kStoredSignInPatience{1};

  // An ID token this close to its expiry is refreshed before it is handed out.
  static constexpr std::chrono::minutes kRefreshMargin{5};
  // The SecretStore key of the signed-in user's record.
  static const QString kSecretKey;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace vorlane
