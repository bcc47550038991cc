#pragma once

// What a render costs, as the service prices it before it starts: the version's measured render
// time through the linear model of the remote configuration's coefficients, in whole credits and
// never fewer than the render has frames. The application shows the same figure as its estimate,
// so the wallet, the render record and the dialog agree.

#include "tools/fake_cloud/cloud_state.h"

namespace vorlane::fake_cloud {

// The credits of `render` (a render record as the render service holds it: its take, version,
// render type and renderer settings) of `take`, priced with `state`'s remote configuration and
// versions. A still take renders one frame at the still factor; a video its frames asked.
qint64 renderCredits(const CloudState& state, const Json& render, const Json& take);

}  // namespace vorlane::fake_cloud
