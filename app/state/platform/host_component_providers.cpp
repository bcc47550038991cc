#include "app/state/platform/host_component_providers.h"

#include <sqlite3.h>

#include "app/state/platform/service_config_provider.h"

namespace vorlane {

std::shared_ptr<const ObjectDatabaseLibrary> sqliteObjectDatabaseLibrary() {
  return std::make_shared<const ObjectDatabaseLibrary>(ObjectDatabaseLibrary{sqlite3_libversion()});
}

std::shared_ptr<CrashReporter> httpCrashReporterFor(state::Ref& ref) {
  const std::shared_ptr<const PackageInfo> info = ref.read(packageInfoProvider);
  return std::make_shared<HttpCrashReporter>(ref.read(serviceConfigProvider), info->version + "+" + info->buildNumber);
}

}  // namespace vorlane
