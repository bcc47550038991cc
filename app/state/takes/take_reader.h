#pragma once

// How readers outside the take holders (the add-on endpoint's take feed among them) get one
// take's record: the holder's synced record, else the cached copy, else the service's answer.
// Fails when none can be had.

#include <cstdint>
#include <functional>

#include <QCoro/QCoroTask>

#include "app/data_models/takes/take.h"
#include "app/state/container.h"

namespace vorlane {

using TakeReader = std::function<QCoro::Task<Take>(state::Container&, std::int64_t takeId)>;

extern const state::Provider<TakeReader> takeReaderProvider;

}  // namespace vorlane
