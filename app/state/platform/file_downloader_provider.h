#pragma once

// The handle of the streaming file downloader of the run; tests may give their own.

#include <memory>

#include "app/platform/file_downloader.h"
#include "app/state/container.h"

namespace vorlane {

extern const state::Provider<std::shared_ptr<FileDownloader>> fileDownloaderProvider;

}  // namespace vorlane
