/*
 * Defines the keep-alive provider of the URL opener, resolved by plugin name, with a factory for
 * the Qt opener.
 */
#include "app/state/platform/url_opener_provider.h"

namespace vorlane {

const state::Provider<std::shared_ptr<UrlOpener>> urlOpenerProvider(
    "urlOpenerProvider",
    [](state::Ref& ref) {
      return resolveNativePlugin<UrlOpener>(
          ref, plugin_names::kUrlOpener,
          [](state::Ref&) -> std::shared_ptr<UrlOpener> { return std::make_shared<QtUrlOpener>(); });
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
