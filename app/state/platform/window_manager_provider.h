#pragma once

// The handle of the window manager: the one of the process's main window.

#include <memory>

#include "app/platform/window_manager.h"
#include "app/state/container.h"

namespace vorlane {

inline const state::Provider<std::shared_ptr<WindowManager>> windowManagerProvider(
    "windowManagerProvider", [](state::Ref&) -> std::shared_ptr<WindowManager> { return QtWindowManager::shared(); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
