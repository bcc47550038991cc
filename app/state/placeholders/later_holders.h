#pragma once

// Stand-ins for long-lived holders of later subsystems (event streams, Blender bridge, local cache
// database). Each exists so that the root flow view can start and keep it; the subsystem that owns
// it replaces it.

#include <memory>

#include <QCoro/QCoroTask>

#include "app/state/container.h"

namespace vorlane {

#define VORLANE_PLACEHOLDER_HOLDER(name) \
  inline const state::Provider<bool> name(#name, [](state::Ref&) { return false; })

VORLANE_PLACEHOLDER_HOLDER(blenderExecutableControllerProvider);
VORLANE_PLACEHOLDER_HOLDER(vorlaneLinkPluginControllerProvider);
VORLANE_PLACEHOLDER_HOLDER(vorlaneAssetPrepPluginControllerProvider);
VORLANE_PLACEHOLDER_HOLDER(sseStateProvider);
VORLANE_PLACEHOLDER_HOLDER(verificationSseStateProvider);
VORLANE_PLACEHOLDER_HOLDER(assetUnpackerProvider);
VORLANE_PLACEHOLDER_HOLDER(pluginControllerProvider);

#undef VORLANE_PLACEHOLDER_HOLDER

// The local cache database of the composable-sync subsystem: what clearing it needs.
class LocalCacheDatabase {
 public:
  virtual ~LocalCacheDatabase() = default;
  // Removes every object of every collection in one write transaction.
  virtual QCoro::Task<> clearAll() = 0;
};

inline const state::Provider<std::shared_ptr<LocalCacheDatabase>> localCacheDatabaseProvider(
    "localCacheDatabaseProvider", [](state::Ref&) -> std::shared_ptr<LocalCacheDatabase> { return nullptr; },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
