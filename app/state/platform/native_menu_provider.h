#pragma once

// The handle of the application's menu bar.

#include <memory>

#include "app/platform/native_menu.h"
#include "app/state/container.h"

namespace vorlane {

inline const state::Provider<std::shared_ptr<NativeMenu>> nativeMenuProvider(
    "nativeMenuProvider", [](state::Ref&) -> std::shared_ptr<NativeMenu> { return std::make_shared<QtNativeMenu>(); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
