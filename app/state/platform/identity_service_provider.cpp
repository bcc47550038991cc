/*
 * Provides the secret store, the sign-in options and the sign-in service. The service's fallback
 * draws on the other two, so replacing either changes what it is built with.
 */
#include "app/state/platform/identity_service_provider.h"

namespace vorlane {

const state::Provider<std::shared_ptr<SecretStore>> secretStoreProvider(
    "secretStoreProvider",
    [](state::Ref&) -> std::shared_ptr<SecretStore> { return std::make_shared<KeychainSecretStore>(); },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<const AuthOptions>> authOptionsProvider(
    "authOptionsProvider",
    [](state::Ref& ref) {
      return resolveNativePlugin<const AuthOptions>(ref, plugin_names::kAuthServiceCore, [](state::Ref&) {
        return std::make_shared<const AuthOptions>(AuthOptions::fromEnvironment());
      });
    },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<IdentityService>> identityServiceProvider(
    "identityServiceProvider",
    [](state::Ref& ref) {
      // A component the host registered is returned as it is; the options and the secret store are
      // then not asked for here.
      return resolveNativePlugin<IdentityService>(ref, plugin_names::kAuthService, restIdentityServiceFor);
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
