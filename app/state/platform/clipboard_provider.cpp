/*
 * Resolves the clipboard through the plugin registry: a component the host registered wins, and
 * otherwise a QtClipboard is made.
 */
#include "app/state/platform/clipboard_provider.h"

namespace vorlane {

const state::Provider<std::shared_ptr<Clipboard>> clipboardProvider(
    "clipboardProvider",
    [](state::Ref& ref) {
      return resolveNativePlugin<Clipboard>(
          ref, plugin_names::kClipboard,
          [](state::Ref&) -> std::shared_ptr<Clipboard> { return std::make_shared<QtClipboard>(); });
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
