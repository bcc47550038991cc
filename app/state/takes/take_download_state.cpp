#include "app/state/takes/take_download_state.h"

#include "app/utils/log_redaction.h"
#include "app/utils/text_form.h"

namespace vorlane {

std::string TakeDownloadState::toString() const {
  return match(
      [](const take_download_state::NotDownloading& s) {
        const std::string error = s.error ? "(" + s.error->message + ", " + s.error->time.toLocalText() + ")" : "null";
        return "TakeDownloadState.notDownloading(error: " + error + ")";
      },
      [](const take_download_state::Downloading& s) {
        std::string files = "[";
        for (std::size_t i = 0; i < s.downloadingFiles.size(); ++i) {
          if (i) files += ", ";
          files += s.downloadingFiles[i].toString();
        }
        files += "]";
        return "TakeDownloadState.downloading(data: (" + s.data.first.toString() + ", " + s.data.second.toString() +
               "), progress: " + text::of(s.progress) + ", downloadingFiles: " + files + ")";
      });
}

std::string TakeDownloadState::logText() const { return redactForLog(toString()); }

}  // namespace vorlane
