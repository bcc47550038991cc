#pragma once

// The handle of the application's menu bar.

#include <memory>

#include "app/platform/native_menu.h"
#include "app/state/container.h"

namespace vorlane {

extern const state::Provider<std::shared_ptr<NativeMenu>> nativeMenuProvider;

}  // namespace vorlane
