/*
 * Forwards an activity's link, fully encoded, to the deep-link source; without either, nothing
 * happens.
 */
#include "host/app_delegate.h"

namespace vorlane::host {

bool AppDelegate::continueUserActivity(const UserActivity& activity) {
  if (!activity.webpageUrl || !links_) return false;
  links_->deliver(QUrl(activity.webpageUrl->toString(QUrl::FullyEncoded)));
  return false;
}

}  // namespace vorlane::host
