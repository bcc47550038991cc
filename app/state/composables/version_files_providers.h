#pragma once

// What the scene-file steps of the version holders share for the run: how a download is started,
// and which contents failed to unpack, so that the automatic check does not try them again.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/data_models/composables/composable_version.h"
#include "app/state/container.h"

namespace vorlane {

// Starts the download of a version's missing files and returns at once; the download holder
// hands over through the version holder's onDownloaded. By default the version's download holder.
using ComposableVersionDownloadStarter =
    std::function<void(state::Container& container, const ComposableVersion& version)>;
extern const state::Provider<ComposableVersionDownloadStarter> composableVersionDownloadStarterProvider;

// The most a scene archive of `archiveBytes` may unpack to. A scene tar holds each file's bytes
// whole, so only sparse entries unpack to more than the archive; a few times it leaves them room,
// while a file of holes far beyond that (which the next save would tar at its full size) is refused.
std::int64_t sceneUnpackCap(std::int64_t archiveBytes);

// Per version id, the content (final checksum) whose last extraction failed.
using FailedExtractions = std::map<std::int64_t, std::string>;
extern const state::Provider<std::shared_ptr<FailedExtractions>> failedExtractionsProvider;

}  // namespace vorlane
