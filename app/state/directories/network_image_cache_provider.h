#pragma once

// The handle of the image cache of the run, kept in the application's image cache folder.

#include <memory>

#include "app/platform/network_image_cache.h"
#include "app/state/container.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/service_config_provider.h"
#include "app/storage/file_into_place.h"

namespace vorlane {

extern const state::Provider<std::shared_ptr<NetworkImageCache>> networkImageCacheProvider;

}  // namespace vorlane
