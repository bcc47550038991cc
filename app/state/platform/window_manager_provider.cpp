/*
 * Defines two keep-alive handles, the second built on the first: the window manager's factory
 * watches the main window's provider.
 */
#include "app/state/platform/window_manager_provider.h"

namespace vorlane {

// Null by default. A QPointer also turns null by itself when its window is destroyed, so its
// holders must test it.
const state::Provider<QPointer<QWindow>> mainWindowProvider(
    "mainWindowProvider", [](state::Ref&) { return QPointer<QWindow>(); }, state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<WindowManager>> windowManagerProvider(
    "windowManagerProvider",
    [](state::Ref& ref) {
      return resolveNativePlugin<WindowManager>(ref, plugin_names::kWindowManager,
                                                [](state::Ref& r) -> std::shared_ptr<WindowManager> {
                                                  return std::make_shared<QtWindowManager>(r.watch(mainWindowProvider));
                                                });
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
