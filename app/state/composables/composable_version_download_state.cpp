/*
 * Makes the state's log text by redacting its full text form.
 */
#include "app/state/composables/composable_version_download_state.h"

#include "app/utils/log_redaction.h"

namespace vorlane {

std::string ComposableVersionDownloadState::logText() const { return redactForLog(toString()); }

}  // namespace vorlane
