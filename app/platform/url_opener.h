#pragma once

// Opens an address in the user's browser or the platform's handler.

#include <QUrl>

#include <memory>

#include "app/state/container.h"

namespace vorlane {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual bool openUrl(const QUrl& url) = 0;
};

class QtUrlOpener final : public UrlOpener {
 public:
  bool openUrl(const QUrl& url) override;
};

inline const state::Provider<std::shared_ptr<UrlOpener>> urlOpenerProvider(
    "urlOpenerProvider", [](state::Ref&) -> std::shared_ptr<UrlOpener> { return std::make_shared<QtUrlOpener>(); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
