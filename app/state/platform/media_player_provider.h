#pragma once

// The handle of the media player factory of the run: libmpv players that open only addresses the
// service may hand out, unless a test gives its own.

#include <memory>

#include "app/platform/media_player.h"
#include "app/platform/mpv_media_player.h"
#include "app/state/container.h"
#include "app/state/platform/native_plugin_registry.h"
#include "app/state/platform/service_config_provider.h"

namespace vorlane {

// The platform's players, allowed only the service's addresses.
inline std::shared_ptr<MediaPlayerFactory> mpvMediaPlayerFactoryFor(state::Ref& ref) {
  const ServiceConfig services = ref.read(serviceConfigProvider);
  MpvPlayerOptions options;
  options.allowUrl = [services](const QUrl& url) { return services.isAllowedServerUrl(url); };
  return std::make_shared<MpvMediaPlayerFactory>(std::move(options));
}

extern const state::Provider<std::shared_ptr<MediaPlayerFactory>> mediaPlayerFactoryProvider;

}  // namespace vorlane
