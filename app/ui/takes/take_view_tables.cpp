/*
 * Turns the states held for one take into what its row shows: the word in the type column and the
 * contents of the download cell. Both are plain functions of their arguments and keep nothing
 * between calls. The download cell is decided by a chain of early returns, so the order of the
 * checks is the order of precedence: a transfer first, then the take's record, its version, and
 * last its status.
 */
#include "app/ui/takes/take_view_tables.h"

namespace vorlane::scenes {

QString takeTypeText(const Take& take) {
  return take.takeType.map([](const StillARTakeType&) { return QStringLiteral("Still"); },
                           [](const VideoARTakeType&) { return QStringLiteral("Video"); },
                           [](const PlaceholderTakeType&) { return QStringLiteral("Placeholder"); },
                           [](const UnknownTakeType&) { return QStringLiteral("Unknown"); });
}

namespace take_view_tables {
namespace {

TakeDownloadCell errorCell(const char* title, const std::string& message, TakeDownloadCell::Retry retry) {
  TakeDownloadCell cell;
  cell.kind = TakeDownloadCell::Kind::error;
  cell.title = QString::fromUtf8(title);
  cell.message = QString::fromStdString(message);
  cell.retry = retry;
  return cell;
}

TakeDownloadCell textCell(const char* text) {
  TakeDownloadCell cell;
  cell.kind = TakeDownloadCell::Kind::text;
  cell.title = QString::fromUtf8(text);
  return cell;
}

// The cell of a take whose status is the default one. No check yet, or one still loading, gives an
// empty cell; the value is dereferenced only after loading and error are ruled out.
TakeDownloadCell defaultStatusCell(const std::optional<AsyncValue<TakeIsDownloaded>>& downloaded) {
  if (!downloaded || downloaded->isLoading()) return {};
  if (const AsyncError* e = downloaded->errorOrNull()) {
    return errorCell("Failed to generate download state.", e->message, TakeDownloadCell::Retry::none);
  }
  const TakeIsDownloaded& value = *downloaded->valueOrNull();
  // An error inside a finished check wins over its downloaded flag, and its retry asks for a new
  // check. A check that failed as a whole, above, offers no retry.
  if (value.error) return errorCell("A download error occurred.", *value.error, TakeDownloadCell::Retry::checkDownload);
  TakeDownloadCell cell;
  cell.kind = value.downloaded ? TakeDownloadCell::Kind::downloaded : TakeDownloadCell::Kind::notDownloaded;
  return cell;
}

}  // namespace
}  // namespace take_view_tables

TakeDownloadCell takeDownloadCell(const TakeState& take, const ComposableVersionState& version,
                                  const TakeDownloadState& download,
                                  const std::optional<AsyncValue<TakeIsDownloaded>>& downloaded) {
  // A running transfer hides everything else: at progress 0.4 the cell shows 0.4 even when the
  // take has no record yet.
  if (const auto* running = download.downloadingOrNull()) {
    TakeDownloadCell cell;
    cell.kind = TakeDownloadCell::Kind::progress;
    cell.progress = running->progress;
    return cell;
  }
  if (const auto* idle = download.notDownloadingOrNull(); idle && idle->error) {
    return take_view_tables::errorCell("Failed to download the take.", idle->error->message,
                                       TakeDownloadCell::Retry::resetErrors);
  }
  const Take* record = take.dataOrNull();
  if (!record) return {};
  // Tested before the missing data below, so that a failed sync shows its message and not an
  // indeterminate mark.
  if (const auto* n = version.as<cv_state::NotSynced>(); n && n->error) {
    return take_view_tables::errorCell("Failed to sync the take composable version.", n->error->message,
                                       TakeDownloadCell::Retry::none);
  }
  if (!version.data()) {
    TakeDownloadCell cell;
    cell.kind = TakeDownloadCell::Kind::indeterminate;
    return cell;
  }
  // Only the default status looks at the download check; the others show fixed text whatever is on
  // disk.
  return record->status.map(
      [&](const DefaultTakeStatus&) { return take_view_tables::defaultStatusCell(downloaded); },
      [](const DeletedTakeStatus&) { return take_view_tables::textCell("Deleted"); },
      [](const ProcessingTakeStatus&) { return take_view_tables::textCell("Processing"); },
      [](const QueuedForProcessingTakeStatus&) { return take_view_tables::textCell("Queued for Processing"); },
      [](const PendingDeleteTakeStatus&) { return take_view_tables::textCell("Deleted"); },
      [](const FailedTakeStatus&) { return take_view_tables::textCell("Failed"); },
      [](const UnknownTakeStatus&) { return take_view_tables::textCell("Unknown"); });
}

}  // namespace vorlane::scenes
