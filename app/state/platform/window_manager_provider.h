#pragma once

// The handles of the main window and of its window manager. Start-up gives the host's window; a
// container without one manages no window (its manager fails to initialise).

#include <QPointer>
#include <QWindow>

#include <memory>

#include "app/platform/window_manager.h"
#include "app/state/container.h"
#include "app/state/platform/native_plugin_registry.h"

namespace vorlane {

inline const state::Provider<QPointer<QWindow>> mainWindowProvider(
    "mainWindowProvider", [](state::Ref&) { return QPointer<QWindow>(); }, state::Lifetime::KeepAlive);

inline const state::Provider<std::shared_ptr<WindowManager>> windowManagerProvider(
    "windowManagerProvider",
    [](state::Ref& ref) {
      return resolveNativePlugin<WindowManager>(ref, plugin_names::kWindowManager, [](state::Ref& r) -> std::shared_ptr<WindowManager> {
        return std::make_shared<QtWindowManager>(r.watch(mainWindowProvider));
      });
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
