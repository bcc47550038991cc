#pragma once

// Service configurations for tests and benchmarks: every service host at one address, so that
// plain http on loopback is allowed as it is against the local fake cloud.

#include <QUrl>

#include "app/constants/service_config.h"

namespace vorlane::fakes {

inline ServiceConfig servicesAt(const QUrl& base) {
  ServiceConfig config = ServiceConfig::fromEnvironment();
  for (QUrl* u : {&config.graphqlUrl, &config.restUrl, &config.sseUrl, &config.authUrl, &config.updateUrl,
                  &config.addonIndexUrl}) {
    *u = base;
  }
  return config;
}

// The same with the GraphQL endpoint under its own path, as the fake cloud serves it.
inline ServiceConfig servicesWithGraphqlAt(const QUrl& base) {
  ServiceConfig config = servicesAt(base);
  config.graphqlUrl = QUrl(base.toString() + QStringLiteral("/graphql"));
  return config;
}

}  // namespace vorlane::fakes
