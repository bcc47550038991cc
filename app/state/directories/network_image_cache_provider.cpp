/*
 * Builds the shared image cache from its folder, the service configuration and the file writer,
 * and stops it when the provider is disposed.
 */
#include "app/state/directories/network_image_cache_provider.h"

namespace vorlane {

const state::Provider<std::shared_ptr<NetworkImageCache>> networkImageCacheProvider(
    "networkImageCacheProvider",
    [](state::Ref& ref) {
      NetworkImageCache::Options options;
      options.diskFolder = ref.watch(imageCachePathProvider);
      options.services = ref.watch(serviceConfigProvider);
      options.writeFile = writeIntoPlace;
      auto cache = std::make_shared<NetworkImageCache>(options);
      // Held weakly, so the callback does not itself keep the cache alive.
      ref.onDispose([held = std::weak_ptr<NetworkImageCache>(cache)] {
        if (const std::shared_ptr<NetworkImageCache> c = held.lock()) c->stop();
      });
      return cache;
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
