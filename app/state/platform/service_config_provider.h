#pragma once

// The handle of the service configuration of this run: the built-in addresses with the
// environment's replacements, unless a test gives its own.

#include "app/constants/service_config.h"
#include "app/state/container.h"

namespace vorlane {

extern const state::Provider<ServiceConfig> serviceConfigProvider;

}  // namespace vorlane
