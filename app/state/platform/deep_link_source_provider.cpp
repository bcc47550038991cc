/*
 * Provides the AppLinksStatic object and the platform's link source, two independent handles.
 */
#include "app/state/platform/deep_link_source_provider.h"

namespace vorlane {

const state::Provider<std::shared_ptr<AppLinksStatic>> appLinksStaticProvider(
    "appLinksStaticProvider", [](state::Ref&) { return std::make_shared<AppLinksStatic>(); },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<DeepLinkSource>> deepLinkSourceProvider(
    "deepLinkSourceProvider",
    [](state::Ref& ref) {
      // The fallback runs only when the registry yields no component, so a host's source keeps the
      // Qt one from being made.
      return resolveNativePlugin<DeepLinkSource>(
          ref, plugin_names::kDeepLinks,
          [](state::Ref&) -> std::shared_ptr<DeepLinkSource> { return std::make_shared<QtDeepLinkSource>(); });
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
