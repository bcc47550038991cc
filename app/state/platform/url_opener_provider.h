#pragma once

// The handle of the URL opener: the platform's own, unless a test gives another.

#include <memory>

#include "app/platform/url_opener.h"
#include "app/state/container.h"

namespace vorlane {

inline const state::Provider<std::shared_ptr<UrlOpener>> urlOpenerProvider(
    "urlOpenerProvider", [](state::Ref&) -> std::shared_ptr<UrlOpener> { return std::make_shared<QtUrlOpener>(); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
