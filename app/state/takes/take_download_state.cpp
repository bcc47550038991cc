/*
 * Turns the download state's full text into a form fit for the log by passing it through
 * redaction.
 */
#include "app/state/takes/take_download_state.h"

#include "app/utils/log_redaction.h"

namespace vorlane {

std::string TakeDownloadState::logText() const { return redactForLog(toString()); }

}  // namespace vorlane
