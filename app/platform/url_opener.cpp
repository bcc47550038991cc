/*
 * Passes valid, absolute addresses to the desktop's handler and returns false for others.
 */
#include "app/platform/url_opener.h"

#include <QDesktopServices>

namespace vorlane {

bool QtUrlOpener::openUrl(const QUrl& url) {
  if (!url.isValid() || url.isRelative()) return false;
  return QDesktopServices::openUrl(url);
}

}  // namespace vorlane
