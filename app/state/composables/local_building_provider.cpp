/*
 * KeepAlive makes each cell count as observed even without listeners or dependents.
 */
#include "app/state/composables/local_building_provider.h"

namespace vorlane {

const state::NotifierFamily<LocalBuildingComposableVersion, std::int64_t> localBuildingComposableVersionProvider(
    "localBuildingComposableVersionProvider", state::Lifetime::KeepAlive);

}  // namespace vorlane
