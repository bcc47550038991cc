#include "app/state/app_links/checkout_result.h"

#include <map>

#include "app/platform/deep_link_source.h"
#include "app/utils/text_form.h"

namespace vorlane {

namespace checkout_result {
namespace {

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
}  // namespace checkout_result

CheckoutResult CheckoutResult::fromLink(const QUrl& link, Instant now, std::uint64_t sequence) {
  const auto parameters = checkout_result::queryParameters(link);
  CheckoutResult r;
  r.success = checkout_result::isSuccess(parameters);
  r.checkoutUrl = link.toString().toStdString();
  r.offerUid = checkout_result::parameter(parameters, QStringLiteral("offer_uid")).toStdString();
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

bool isCheckoutLink(const QUrl& link) {
  // A web address on a host named "checkout" is no link of the application's.
  return link.scheme() == QLatin1String(kAppLinkScheme) && link.host() == QStringLiteral("checkout");
}

}  // namespace vorlane
