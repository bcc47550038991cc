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

extern const state::Provider<QPointer<QWindow>> mainWindowProvider;

extern const state::Provider<std::shared_ptr<WindowManager>> windowManagerProvider;

}  // namespace vorlane
