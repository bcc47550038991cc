/*
 * Resolves the player factory through the registry; the mpv one, with its address check, is made
 * only as the fallback.
 */
#include "app/state/platform/media_player_provider.h"

namespace vorlane {

const state::Provider<std::shared_ptr<MediaPlayerFactory>> mediaPlayerFactoryProvider(
    "mediaPlayerFactoryProvider",
    [](state::Ref& ref) {
      return resolveNativePlugin<MediaPlayerFactory>(ref, plugin_names::kMediaVideoOutput, mpvMediaPlayerFactoryFor);
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
