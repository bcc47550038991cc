#pragma once

// Emptying the local cache database on sign-out.

#include <QCoro/QCoroTask>

#include "app/state/container.h"

namespace vorlane {

// Removes every object of every collection in one write transaction; the database stays open.
// Nothing happens when there is no database. A failure is raised.
QCoro::Task<> clearLocalCacheDatabase(state::Container& container);

}  // namespace vorlane
