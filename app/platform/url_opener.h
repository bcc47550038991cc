#pragma once

// Opens an address in the user's browser or the platform's handler.

#include <QUrl>

#include <memory>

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

}  // namespace vorlane
