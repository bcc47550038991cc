/*
 * Builds the run's image cache from the watched cache folder and service configuration, and stops
 * it when the provider is disposed.
 */
#pragma once

// The handle of the image cache of the run, kept in the application's image cache folder.

#include <memory>

#include "app/platform/network_image_cache.h"
#include "app/state/container.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/service_config_provider.h"
#include "app/storage/file_into_place.h"

namespace vorlane {

inline const state::Provider<std::shared_ptr<NetworkImageCache>> networkImageCacheProvider(
    "networkImageCacheProvider",
    [](state::Ref& ref) {
      NetworkImageCache::Options options;
      options.diskFolder = ref.watch(imageCachePathProvider);
      options.services = ref.watch(serviceConfigProvider);
      options.writeFile = writeIntoPlace;
      auto cache = std::make_shared<NetworkImageCache>(options);
      // The callback holds the cache weakly, so it does not prolong its life; once the last owner
      // has let go, lock() gives null and there is nothing to stop.
      ref.onDispose([held = std::weak_ptr<NetworkImageCache>(cache)] {
        if (const std::shared_ptr<NetworkImageCache> c = held.lock()) c->stop();
      });
      return cache;
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
