#pragma once

// What one row of the take list shows, as plain functions of the holders'
// states: the type column and the download cell.

#include <QString>
#include <optional>
#include <string>

#include "app/data_models/takes/take.h"
#include "app/state/async_value.h"
#include "app/state/composables/composable_version_state.h"
#include "app/state/takes/models/take_state.h"
#include "app/state/takes/take_download_state.h"
#include "app/state/takes/take_is_downloaded.h"

namespace vorlane::scenes {

// "Still", "Video", "Placeholder" or "Unknown".
QString takeTypeText(const Take& take);

// The download cell of a take row.
struct TakeDownloadCell {
  enum class Kind { nothing, progress, error, indeterminate, downloaded, notDownloaded, text };
  enum class Retry { none, resetErrors, checkDownload };
  Kind kind = Kind::nothing;
  double progress = 0;
  QString title;    // an error mark's title, or the status text
  QString message;  // an error mark's message
  Retry retry = Retry::none;
  bool operator==(const TakeDownloadCell&) const = default;
};

// `downloaded` is the last finished download check (none before the first one
// ends).
TakeDownloadCell takeDownloadCell(const TakeState& take, const ComposableVersionState& version,
                                  const TakeDownloadState& download,
                                  const std::optional<AsyncValue<TakeIsDownloaded>>& downloaded);

}  // namespace vorlane::scenes
