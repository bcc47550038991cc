#pragma once

// The handle of the URL opener: the platform's own, unless a test gives another.

#include <memory>

#include "app/platform/url_opener.h"
#include "app/state/container.h"
#include "app/state/platform/native_plugin_registry.h"

namespace vorlane {

inline const state::Provider<std::shared_ptr<UrlOpener>> urlOpenerProvider(
    "urlOpenerProvider", [](state::Ref& ref) {
      return resolveNativePlugin<UrlOpener>(ref, plugin_names::kUrlOpener,
                                            [](state::Ref&) -> std::shared_ptr<UrlOpener> { return std::make_shared<QtUrlOpener>(); });
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
