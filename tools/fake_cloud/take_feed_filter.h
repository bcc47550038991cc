#pragma once

// The take feed's filter over the seeded takes' peeks: the status and take
// types asked for (every one when none are), newest first unless the ordering
// is "ascending".

#include "tools/fake_cloud/cloud_state.h"

namespace vorlane::fake_cloud {

Json takeFeedMatching(const Json& peeks, const Json& filter);

}  // namespace vorlane::fake_cloud
