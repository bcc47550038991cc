#include "app/state/takes/take_is_downloaded.h"

#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/storage/deps_folder_generation.h"
#include "app/state/takes/take_download_controller.h"
#include "app/state/takes/take_state_controller.h"
#include "app/storage/dep_files.h"

namespace vorlane {

QCoro::Task<TakeIsDownloaded> TakeIsDownloadedController::buildAsync() {
  // Every watch happens here, before the first suspension: a rebuild replaces this instance.
  state::Ref& r = ref();
  const TakeDownloadState& download = r.watch(takeDownloadControllerProvider(takeId_));
  // The take and its version are watched whatever the download does: a holder nobody watches
  // during a download would be discarded and come back unloaded.
  const Take* take = r.watch(takeStateControllerProvider(takeId_)).dataOrNull();
  const ComposableVersion* version =
      take ? r.watch(composableVersionStateControllerProvider(take->composableVersionId)).data() : nullptr;
  if (download.downloadingOrNull()) return known({false, std::nullopt});
  if (const auto& failure = download.notDownloadingOrNull()->error) return known({false, failure->message});
  if (!take || !version) return known({false, std::nullopt});
  QString deps = watchDepsFolder(r);
  return onDisk(*take, *version, std::move(deps));
}

QCoro::Task<TakeIsDownloaded> TakeIsDownloadedController::known(TakeIsDownloaded value) {
  co_return TakeIsDownloaded(value);
}

QCoro::Task<TakeIsDownloaded> TakeIsDownloadedController::onDisk(Take take, ComposableVersion version, QString deps) {
  const bool downloaded = co_await DepFiles::takeIsDownloaded(take, version, deps);
  co_return TakeIsDownloaded{downloaded, std::nullopt};
}

const state::NotifierFamily<TakeIsDownloadedController, std::int64_t> takeIsDownloadedProvider(
    "takeIsDownloadedProvider");

}  // namespace vorlane
