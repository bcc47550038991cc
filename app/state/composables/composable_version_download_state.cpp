#include "app/state/composables/composable_version_download_state.h"

#include <functional>

#include "app/utils/log_redaction.h"
#include "app/utils/text_form.h"
#include "lib/text/value_hash.h"

namespace vorlane {

std::size_t ComposableVersionDownloadState::hash() const {
  std::size_t h = index();
  if (const auto* d = downloadingOrNull()) {
    h = hashCombine(h, d->data.hash());
    h = hashCombine(h, std::hash<double>()(d->progress));
    for (const DownloadingFile& f : d->downloadingFiles) {
      h = hashCombine(h, std::hash<FileDownloadRequest>()(f.request));
      h = hashCombine(h, std::hash<double>()(f.progress));
      h = hashCombine(h, std::hash<std::string>()(f.filePath));
      h = hashCombine(h, std::hash<std::string>()(f.downloadFilePath));
    }
    if (d->downloadFailure) {
      h = hashCombine(h, static_cast<std::size_t>(d->downloadFailure->kind()) + 1);
      h = hashCombine(h, std::hash<std::string>()(d->downloadFailure->message()));
    }
  } else if (const auto* n = as<cv_download_state::NotDownloaded>(); n && n->error) {
    h = hashCombine(h, std::hash<std::string>()(n->error->message));
    h = hashCombine(h, std::hash<Instant>()(n->error->time));
  }
  return h;
}

std::string ComposableVersionDownloadState::toString() const {
  return match(
      [](const cv_download_state::NotDownloaded& s) {
        const std::string error = s.error ? "(" + s.error->message + ", " + s.error->time.toLocalText() + ")" : "null";
        return "ComposableVersionDownloadState.notDownloaded(error: " + error + ")";
      },
      [](const cv_download_state::Downloading& s) {
        std::string files = "[";
        for (std::size_t i = 0; i < s.downloadingFiles.size(); ++i) {
          if (i) files += ", ";
          files += s.downloadingFiles[i].toString();
        }
        files += "]";
        return "ComposableVersionDownloadState.downloading(data: " + s.data.toString() +
               ", progress: " + text::of(s.progress) + ", downloadingFiles: " + files +
               ", downloadFailure: " + (s.downloadFailure ? s.downloadFailure->toString() : std::string("null")) + ")";
      });
}

std::string ComposableVersionDownloadState::logText() const { return redactForLog(toString()); }

}  // namespace vorlane
