#pragma once

// The handles of the secret store and of the sign-in service: the keyring and the service over
// REST at the configured host, unless a test gives others.

#include <memory>

#include "app/constants/auth_options.h"
#include "app/platform/identity_service.h"
#include "app/platform/rest_identity_service.h"
#include "app/platform/secret_store.h"
#include "app/state/container.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/native_plugin_registry.h"
#include "app/state/platform/service_config_provider.h"
#include "app/utils/logging.h"

namespace vorlane {

extern const state::Provider<std::shared_ptr<SecretStore>> secretStoreProvider;

// The sign-in service's options (the core of the service's set-up).
extern const state::Provider<std::shared_ptr<const AuthOptions>> authOptionsProvider;

// The sign-in service over REST at the configured host.
inline std::shared_ptr<IdentityService> restIdentityServiceFor(state::Ref& ref) {
  Logger::get("identity_service_provider").fine("building firebaseAuth instance");
  return std::make_shared<RestIdentityService>(ref.watch(serviceConfigProvider).authUrl,
                                               ref.watch(authOptionsProvider)->apiKey, ref.read(secretStoreProvider),
                                               ref.read(clockProvider));
}

extern const state::Provider<std::shared_ptr<IdentityService>> identityServiceProvider;

}  // namespace vorlane
