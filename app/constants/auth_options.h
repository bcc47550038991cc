#pragma once

// The options of the sign-in service the application signs in with. The API key is a setting: the
// built-in value can be replaced by VORLANE_AUTH_API_KEY (the fake cloud takes its own key).

#include <QString>

namespace vorlane {

struct AuthOptions {
  QString apiKey;     // VORLANE_AUTH_API_KEY
  QString projectId;  // the service's project of the application

  // The built-in values with the environment's replacements applied.
  static AuthOptions fromEnvironment();
};

}  // namespace vorlane
