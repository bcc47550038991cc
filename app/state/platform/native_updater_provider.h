#pragma once

// The handle of the platform's updater.

#include <memory>

#include "app/platform/native_updater.h"
#include "app/state/container.h"
#include "app/state/platform/native_plugin_registry.h"

namespace vorlane {

extern const state::Provider<std::shared_ptr<NativeUpdater>> nativeUpdaterProvider;

}  // namespace vorlane
