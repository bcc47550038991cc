#pragma once

// The handle of the service configuration of this run: the built-in addresses with the
// environment's replacements, unless a test gives its own.

#include "app/constants/service_config.h"
#include "app/state/container.h"

namespace vorlane {

inline const state::Provider<ServiceConfig> serviceConfigProvider(
    "serviceConfigProvider", [](state::Ref&) { return ServiceConfig::fromEnvironment(); }, state::Lifetime::KeepAlive);

}  // namespace vorlane
