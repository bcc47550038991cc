/*
 * Reads the service configuration from the environment when the provider is built and keeps it.
 */
#include "app/state/platform/service_config_provider.h"

namespace vorlane {

const state::Provider<ServiceConfig> serviceConfigProvider(
    "serviceConfigProvider", [](state::Ref&) { return ServiceConfig::fromEnvironment(); }, state::Lifetime::KeepAlive);

}  // namespace vorlane
