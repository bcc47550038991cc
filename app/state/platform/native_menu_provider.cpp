/*
 * Builds the Qt menu bar on the main window, passing the window on as it is, without the pickers'
 * cast.
 */
#include "app/state/platform/native_menu_provider.h"

#include "app/state/platform/window_manager_provider.h"

namespace vorlane {

const state::Provider<std::shared_ptr<NativeMenu>> nativeMenuProvider(
    "nativeMenuProvider",
    [](state::Ref& ref) -> std::shared_ptr<NativeMenu> {
      return std::make_shared<QtNativeMenu>(ref.watch(mainWindowProvider));
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
