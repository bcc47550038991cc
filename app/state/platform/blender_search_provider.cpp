/*
 * Supplies the roots of the Blender search and the time limits of its runs.
 */
#include "app/state/platform/blender_search_provider.h"

namespace vorlane {

const state::Provider<BlenderSearchRoots> blenderSearchRootsProvider(
    "blenderSearchRootsProvider", [](state::Ref&) { return BlenderSearchRoots::current(); },
    state::Lifetime::KeepAlive);

// Empty braces keep the header's defaults, such as 10 minutes for an install.
const state::Provider<BlenderRunLimits> blenderRunLimitsProvider(
    "blenderRunLimitsProvider", [](state::Ref&) { return BlenderRunLimits{}; }, state::Lifetime::KeepAlive);

}  // namespace vorlane
