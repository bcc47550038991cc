#pragma once

// The handle of the run's deep-link buffer: start-up sets it up in its first steps, the deep-link
// holder takes its stream over.

#include <memory>

#include "app/platform/deep_link_source.h"
#include "app/state/container.h"
#include "app/state/platform/native_plugin_registry.h"

namespace vorlane {

extern const state::Provider<std::shared_ptr<AppLinksStatic>> appLinksStaticProvider;

// The platform's stream of links: the host's deep-link component. Start-up is handed the same
// source directly, as it subscribes before the host has registered anything.
extern const state::Provider<std::shared_ptr<DeepLinkSource>> deepLinkSourceProvider;

}  // namespace vorlane
