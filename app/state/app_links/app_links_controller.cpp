/*
 * Turns incoming checkout links into loaded states that carry a CheckoutResult. build() only
 * schedules start(), which passes through loading to failed or loaded and subscribes to the links
 * last. From then on a link goes to handleLink(), which drops it unless it is a checkout link.
 */
#include "app/state/app_links/app_links_controller.h"

#include <stdexcept>

#include "app/platform/deep_link_source.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/deep_link_source_provider.h"
#include "app/utils/async.h"
#include "app/utils/clock.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace app_links {
namespace {

Logger& log() { return Logger::get("app_links_controller"); }

}  // namespace
}  // namespace app_links

AppLinksState AppLinksController::build() {
  later("app links start", [this] { start(); });
  // The shared pointer is read now and captured, so disposal needs no provider lookup.
  ref().onDispose([links = ref().read(appLinksStaticProvider)] { links->cancel(); });
  return AppLinksState();
}

void AppLinksController::start() {
  app_links::log().info("initialize");
  setState(AppLinksStateLoading{});
  const std::shared_ptr<AppLinksStatic> links = ref().read(appLinksStaticProvider);
  if (!links->isSetUp()) {
    app_links::log().severe("In App uris failed to setup");
    setState(AppLinksStateFailed{"In App uris failed to setup"});
    return;
  }
  // Loaded before the buffered links are handed over, so that they find the holder ready.
  setState(AppLinksStateLoaded{});
  // The guard is tested before the bare `this` is used, so a link delivered after the holder has
  // gone does nothing.
  links->listen(LinkHandlers{[this, guard = guard()](const QUrl& url) {
                               if (!guard.expired()) guardedCall("app link", [&] { handleLink(url); });
                             },
                             [](const std::string& e) { app_links::log().severe("uri stream error: " + e); },
                             [] { app_links::log().warning("uri stream done"); }});
}

void AppLinksController::handleLink(const QUrl& link) {
  app_links::log().finer("handleUriUpdates: " + link.toString().toStdString());
  if (!isCheckoutLink(link)) return;
  // The raised sequence keeps two identical links within one clock tick unequal: the first gets 1,
  // the second 2.
  const CheckoutResult result = CheckoutResult::fromLink(link, ref().read(clockProvider)->now(), ++sequence_);
  app_links::log().info(std::string("Found checkout result: ") + (result.success ? "true" : "false"));
  // Checked before setState, so a checkout link in another state uses up a sequence number but
  // leaves the state alone.
  if (!state().is<AppLinksStateLoaded>()) throw std::logic_error("Invalid state");
  setState(AppLinksStateLoaded{result});
}

const state::NotifierProvider<AppLinksController> appLinksStateProvider("appLinksStateProvider",
                                                                        state::Lifetime::KeepAlive);

}  // namespace vorlane
