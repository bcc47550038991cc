#pragma once

// The handle of the run's deep-link buffer: start-up sets it up in its first steps, the deep-link
// holder takes its stream over.

#include <memory>

#include "app/platform/deep_link_source.h"
#include "app/state/container.h"

namespace vorlane {

inline const state::Provider<std::shared_ptr<AppLinksStatic>> appLinksStaticProvider(
    "appLinksStaticProvider", [](state::Ref&) { return std::make_shared<AppLinksStatic>(); }, state::Lifetime::KeepAlive);

}  // namespace vorlane
