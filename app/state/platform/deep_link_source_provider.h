#pragma once

// The handle of the process-wide deep-link buffer.

#include <memory>

#include "app/platform/deep_link_source.h"
#include "app/state/container.h"

namespace vorlane {

inline const state::Provider<AppLinksStatic*> appLinksStaticProvider(
    "appLinksStaticProvider", [](state::Ref&) { return &AppLinksStatic::instance(); }, state::Lifetime::KeepAlive);

}  // namespace vorlane
