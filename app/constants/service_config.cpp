/*
 * Gathers the service addresses from the environment and decides which server-given addresses may
 * be contacted. isAllowedServerUrl rests on servicesOnLoopback, which in turn applies
 * isLoopbackHost to the configured hosts, so the values read at the start also settle whether
 * plain http is accepted later.
 */
#include "app/constants/service_config.h"

#include <QHostAddress>

namespace vorlane {

namespace {

// An empty variable counts as unset. A malformed one does not bring the fallback back: it is
// handed to QUrl as it stands.
QUrl fromEnv(const char* name, const char* fallback) {
  const QByteArray value = qgetenv(name);
  return QUrl(value.isEmpty() ? QString::fromUtf8(fallback) : QString::fromUtf8(value));
}

}  // namespace

bool isLoopbackHost(const QString& host) {
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
  QHostAddress address;
  return address.setAddress(host) && address.isLoopback();
}

ServiceConfig ServiceConfig::fromEnvironment() {
  ServiceConfig c;
  c.graphqlUrl = fromEnv("VORLANE_GRAPHQL_URL", "https://api.vorlane.app/graphql");
  c.restUrl = fromEnv("VORLANE_REST_URL", "https://rest.vorlane.app");
  c.sseUrl = fromEnv("VORLANE_SSE_URL", "https://rig.vorlane.app");
  c.authUrl = fromEnv("VORLANE_AUTH_URL", "https://identity.vorlane.app");
  c.updateUrl = fromEnv("VORLANE_UPDATE_URL", "https://updates.vorlane.app");
  c.addonIndexUrl = fromEnv("VORLANE_ADDON_INDEX_URL", "https://addons.vorlane.app");
  const QByteArray dsn = qgetenv("VORLANE_CRASH_DSN");
  c.crashDsn =
      dsn.isEmpty() ? std::string("https://3f1c6d0a9b2e4c7f8a5d1e6b0c9f2a47@crash.vorlane.app/4") : dsn.toStdString();
  const QByteArray marker = qgetenv("VORLANE_CDN_DOMAIN_MARKER");
  c.cdnDomainMarker = marker.isEmpty() ? std::string("cdn.vorlane.app/") : marker.toStdString();
  return c;
}

bool ServiceConfig::servicesOnLoopback() const {
  for (const QUrl* url : {&graphqlUrl, &restUrl, &sseUrl, &authUrl, &updateUrl, &addonIndexUrl}) {
    if (!isLoopbackHost(url->host())) return false;
  }
  return true;
}

bool ServiceConfig::isAllowedServerUrl(const QUrl& url) const {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  return scheme == QLatin1String("http") && servicesOnLoopback() && isLoopbackHost(url.host());
}

}  // namespace vorlane
