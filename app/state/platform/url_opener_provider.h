#pragma once

// The handle of the URL opener: the platform's own, unless a test gives another.

#include <memory>

#include "app/platform/url_opener.h"
#include "app/state/container.h"
#include "app/state/platform/native_plugin_registry.h"

namespace vorlane {

extern const state::Provider<std::shared_ptr<UrlOpener>> urlOpenerProvider;

}  // namespace vorlane
