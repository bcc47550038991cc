#pragma once

// The handle of the preferences store: the platform's store, unless a test gives another.

#include <memory>

#include "app/platform/preferences_store.h"
#include "app/state/container.h"
#include "app/state/platform/native_plugin_registry.h"

namespace vorlane {

extern const state::Provider<std::shared_ptr<PreferencesStore>> preferencesProvider;

}  // namespace vorlane
