/*
 * Builds the sign-in options; an empty key variable counts as unset, and the project id has no
 * override.
 */
#include "app/constants/auth_options.h"

namespace vorlane {

AuthOptions AuthOptions::fromEnvironment() {
  AuthOptions options;
  const QByteArray key = qgetenv("VORLANE_AUTH_API_KEY");
  options.apiKey = key.isEmpty() ? QStringLiteral("VLm1oE9wB1sFf4pK9mJz0rE5vZ4pY3jZhC9yY_g") : QString::fromUtf8(key);
  options.projectId = QStringLiteral("vorlane-app");
  return options;
}

}  // namespace vorlane
