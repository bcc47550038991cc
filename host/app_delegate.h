#pragma once

// The application's answers to the desktop: quit with the last window, and take the links that
// reach the running program.

#include <QUrl>

#include <memory>
#include <optional>

#include "app/platform/deep_link_source.h"

namespace vorlane::host {

// A link that reached the program from outside it: a second start's `--open-url`, or its own.
struct UserActivity {
  std::optional<QUrl> webpageUrl;
};

class AppDelegate {
 public:
  explicit AppDelegate(std::shared_ptr<QtDeepLinkSource> links) : links_(std::move(links)) {}

  static constexpr bool shouldTerminateAfterLastWindowClosed() { return true; }

  // Hands the activity's link, as its absolute text, to the deep-link component. Always false:
  // no activity is left for the desktop to continue, with or without a link.
  bool continueUserActivity(const UserActivity& activity);

 private:
  std::shared_ptr<QtDeepLinkSource> links_;
};

}  // namespace vorlane::host
