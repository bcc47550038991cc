#pragma once

// The event stream's connection of the signed-in account: it holds no state yet; the root flow
// view starts and keeps it for the whole run.

#include "app/state/placeholders/placeholder_holder.h"

namespace vorlane {

VORLANE_PLACEHOLDER_HOLDER(sseStateProvider);

}  // namespace vorlane
