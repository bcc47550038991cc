/*
 * Binds the download handle to a QtFileDownloader, which users see through the FileDownloader
 * interface.
 */
#include "app/state/platform/file_downloader_provider.h"

namespace vorlane {

const state::Provider<std::shared_ptr<FileDownloader>> fileDownloaderProvider(
    "fileDownloaderProvider",
    [](state::Ref&) -> std::shared_ptr<FileDownloader> { return std::make_shared<QtFileDownloader>(); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
