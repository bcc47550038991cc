#pragma once

// The run's correlation id: one random UUID (version 4), made on first use and kept for the run.
// Every REST call sends it and the event stream names it in its subscriptions.

#include <QString>
#include <QUuid>

#include "app/state/container.h"

namespace vorlane {

inline const state::Provider<QString> sseCorrelationIdProvider(
    "sseCorrelationIdProvider", [](state::Ref&) { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
