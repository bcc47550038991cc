#pragma once

// The handle of the platform's updater.

#include <memory>

#include "app/platform/native_updater.h"
#include "app/state/container.h"
#include "app/state/platform/native_plugin_registry.h"

namespace vorlane {

inline const state::Provider<std::shared_ptr<NativeUpdater>> nativeUpdaterProvider(
    "nativeUpdaterProvider", [](state::Ref& ref) {
      return resolveNativePlugin<NativeUpdater>(ref, plugin_names::kAutoUpdater, [](state::Ref&) -> std::shared_ptr<NativeUpdater> {
        return std::make_shared<QtNativeUpdater>();
      });
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
