#pragma once

// Emptying the local cache database on sign-out.

#include <QCoro/QCoroTask>

#include "app/state/container.h"

namespace vorlane {

// Waits for the database and removes every record of every collection in one write transaction;
// the database stays open. A failure is raised.
QCoro::Task<> clearLocalCache(state::Container& container);

}  // namespace vorlane
