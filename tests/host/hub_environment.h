#pragma once

// What a test gives the host program it starts: the services at the fake cloud, as scripts/run
// sets them, and folders of the test's own.

#include <QDir>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

namespace vorlane::fakes {

inline QProcessEnvironment servicesEnvironment(const QUrl& cloud) {
  QProcessEnvironment env;
  const QString base = cloud.toString();
  env.insert("VORLANE_GRAPHQL_URL", base + "/graphql");
  for (const char* name :
       {"VORLANE_REST_URL", "VORLANE_SSE_URL", "VORLANE_AUTH_URL", "VORLANE_UPDATE_URL", "VORLANE_ADDON_INDEX_URL"}) {
    env.insert(name, base);
  }
  env.insert("VORLANE_AUTH_API_KEY", "fake-api-key");
  env.insert("VORLANE_CDN_DOMAIN_MARKER", cloud.authority() + "/");
  env.insert("VORLANE_CRASH_DSN", "http://0123456789abcdef0123456789abcdef@" + cloud.authority() + "/1");
  return env;
}

// This process's environment with a home and runtime folder of the test's own and `platform` as
// the windowing system.
inline QProcessEnvironment hubEnvironment(const QString& home, const QString& runtime, const QUrl& cloud,
                                          const QString& platform = QStringLiteral("offscreen")) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  env.insert("XDG_RUNTIME_DIR", runtime);
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
    env.insert(name, QDir(home).filePath(QString::fromLatin1(name).toLower()));
  }
  env.insert("QT_QPA_PLATFORM", platform);
  env.insert(servicesEnvironment(cloud));
  return env;
}

}  // namespace vorlane::fakes
