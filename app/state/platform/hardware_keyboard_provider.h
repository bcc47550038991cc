#pragma once

// The handle of the keyboard state: the application's own key events, unless a test gives one.

#include <memory>

#include "app/platform/hardware_keyboard.h"
#include "app/state/container.h"

namespace vorlane {

extern const state::Provider<std::shared_ptr<HardwareKeyboard>> hardwareKeyboardProvider;

}  // namespace vorlane
