#pragma once

// The event stream's long-lived holders: the connection of the signed-in account and the
// verification stream of a QR-code sign-in. Each holds no state; the root flow view starts and
// keeps them for the whole run.

#include "app/state/placeholders/placeholder_holder.h"

namespace vorlane {

VORLANE_PLACEHOLDER_HOLDER(sseStateProvider);
VORLANE_PLACEHOLDER_HOLDER(verificationSseStateProvider);

}  // namespace vorlane
