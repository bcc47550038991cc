#pragma once

// The handle of the clipboard: the platform's own, unless a test gives another.

#include <memory>

#include "app/platform/clipboard.h"
#include "app/state/container.h"
#include "app/state/platform/native_plugin_registry.h"

namespace vorlane {

inline const state::Provider<std::shared_ptr<Clipboard>> clipboardProvider(
    "clipboardProvider", [](state::Ref& ref) {
      return resolveNativePlugin<Clipboard>(ref, plugin_names::kClipboard,
                                            [](state::Ref&) -> std::shared_ptr<Clipboard> { return std::make_shared<QtClipboard>(); });
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
