#pragma once

// Addresses of the outside services. Each is a setting: the built-in value can be replaced by an
// environment variable (the demo and the tests point them all at the local fake cloud). The run's
// configuration is held by serviceConfigProvider; lower layers are handed what they need of it.

#include <QUrl>

#include <string>

namespace vorlane {

struct ServiceConfig {
  QUrl graphqlUrl;       // VORLANE_GRAPHQL_URL
  QUrl restUrl;          // VORLANE_REST_URL
  QUrl sseUrl;           // VORLANE_SSE_URL
  QUrl authUrl;          // VORLANE_AUTH_URL
  QUrl updateUrl;        // VORLANE_UPDATE_URL
  QUrl addonIndexUrl;    // VORLANE_ADDON_INDEX_URL
  std::string crashDsn;  // VORLANE_CRASH_DSN
  // Domain marker of the content-delivery network, used for image cache keys.
  std::string cdnDomainMarker;  // VORLANE_CDN_DOMAIN_MARKER

  // The built-in values with the environment's replacements applied.
  static ServiceConfig fromEnvironment();

  bool operator==(const ServiceConfig&) const = default;

  // True when every service host is a loopback address: the local fake cloud. Only then may
  // server-given addresses use plain http on loopback.
  bool servicesOnLoopback() const;
  // Whether a server-given address may be contacted: https, or http on loopback when the services
  // themselves are on loopback.
  bool isAllowedServerUrl(const QUrl& url) const;
};

bool isLoopbackHost(const QString& host);

}  // namespace vorlane
