#pragma once

// The handle of the clipboard: the platform's own, unless a test gives another.

#include <memory>

#include "app/platform/clipboard.h"
#include "app/state/container.h"
#include "app/state/platform/native_plugin_registry.h"

namespace vorlane {

extern const state::Provider<std::shared_ptr<Clipboard>> clipboardProvider;

}  // namespace vorlane
