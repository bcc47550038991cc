/*
 * Launches the sign-out as a task and returns at once; without a container or an identity service
 * it does nothing.
 */
#include "app/ui/main/flatland_model.h"

#include "app/state/platform/identity_service_provider.h"
#include "app/utils/async.h"

namespace vorlane {

void FlatlandModel::logout() {
  if (!container_) return;
  auto identity = container_->read(identityServiceProvider);
  if (identity) launch(identity->signOut(), "logout");
}

}  // namespace vorlane
