#pragma once

// The local cache database, as far as clearing it goes. The handle gives none unless
// overridden; clearing then has nothing to empty.

#include <memory>

#include <QCoro/QCoroTask>

#include "app/state/container.h"

namespace vorlane {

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
