#include "app/state/app_links/app_links_controller.h"

#include <map>
#include <stdexcept>

#include "app/platform/deep_link_source.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/deep_link_source_provider.h"
#include "app/utils/async.h"
#include "app/utils/clock.h"
#include "app/utils/logging.h"
#include "app/utils/text_form.h"

namespace vorlane {

namespace app_links {
namespace {

Logger& log() { return Logger::get("app_links_controller"); }

QString decodeQueryPart(QString part) { return QUrl::fromPercentEncoding(part.replace('+', ' ').toUtf8()); }

// The link's query as the checkout page means it: a key given twice keeps its last value, and
// "+" stands for a blank as in form-encoded queries ("%2B" is a plus).
std::map<QString, QString> queryParameters(const QUrl& link) {
  std::map<QString, QString> parameters;
  const QString query = link.query(QUrl::FullyEncoded);
  for (const QString& pair : query.split('&', Qt::SkipEmptyParts)) {
    const qsizetype eq = pair.indexOf('=');
    parameters[decodeQueryPart(eq < 0 ? pair : pair.left(eq))] = eq < 0 ? QString() : decodeQueryPart(pair.mid(eq + 1));
  }
  return parameters;
}

QString parameter(const std::map<QString, QString>& parameters, const QString& key) {
  const auto it = parameters.find(key);
  return it == parameters.end() ? QString() : it->second;
}

bool isSuccess(const std::map<QString, QString>& parameters) {
  return parameter(parameters, QStringLiteral("success")) == QStringLiteral("true");
}

}  // namespace
}  // namespace app_links

CheckoutResult CheckoutResult::fromLink(const QUrl& link, Instant now, std::uint64_t sequence) {
  const auto parameters = app_links::queryParameters(link);
  CheckoutResult r;
  r.success = app_links::isSuccess(parameters);
  r.checkoutUrl = link.toString().toStdString();
  r.offerUid = app_links::parameter(parameters, QStringLiteral("offer_uid")).toStdString();
  r.timestamp = now;
  r.sequence = sequence;
  return r;
}

std::string CheckoutResult::toString() const {
  return text::TextForm("CheckoutResult")
      .field("success", success)
      .field("checkoutUrl", checkoutUrl)
      .field("offerUid", offerUid)
      .field("timestamp", timestamp.toLocalText())
      .str();
}

AppLinksState AppLinksController::build() {
  later("app links start", [this] { start(); });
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
  links->listen(LinkHandlers{[this, guard = guard()](const QUrl& url) {
                               if (!guard.expired()) guardedCall("app link", [&] { handleLink(url); });
                             },
                             [](const std::string& e) { app_links::log().severe("uri stream error: " + e); },
                             [] { app_links::log().warning("uri stream done"); }});
}

void AppLinksController::handleLink(const QUrl& link) {
  app_links::log().finer("handleUriUpdates: " + link.toString().toStdString());
  // A web address on a host named "checkout" is no link of the application's.
  if (link.scheme() != QLatin1String(kAppLinkScheme) || link.host() != QStringLiteral("checkout")) return;
  const bool success = app_links::isSuccess(app_links::queryParameters(link));
  app_links::log().info(std::string("Found checkout result: ") + (success ? "true" : "false"));
  if (!state().is<AppLinksStateLoaded>()) throw std::logic_error("Invalid state");
  setState(AppLinksStateLoaded{CheckoutResult::fromLink(link, ref().read(clockProvider)->now(), ++sequence_)});
}

const state::NotifierProvider<AppLinksController> appLinksStateProvider("appLinksStateProvider",
                                                                        state::Lifetime::KeepAlive);

}  // namespace vorlane
