#include "app/state/platform/native_menu_provider.h"

namespace vorlane {

const state::Provider<std::shared_ptr<NativeMenu>> nativeMenuProvider(
    "nativeMenuProvider", [](state::Ref&) -> std::shared_ptr<NativeMenu> { return std::make_shared<QtNativeMenu>(); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
