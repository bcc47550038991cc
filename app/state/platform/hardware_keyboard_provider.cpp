/*
 * Binds the keyboard handle to a QtHardwareKeyboard, made without arguments or any other provider.
 */
#include "app/state/platform/hardware_keyboard_provider.h"

namespace vorlane {

const state::Provider<std::shared_ptr<HardwareKeyboard>> hardwareKeyboardProvider(
    "hardwareKeyboardProvider",
    [](state::Ref&) -> std::shared_ptr<HardwareKeyboard> { return std::make_shared<QtHardwareKeyboard>(); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
