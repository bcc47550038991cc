#pragma once

// GetRenderFeedPeek: the renders the service holds (core.state.renders), newest
// first unless asked otherwise, narrowed by every filter of
// RenderFeedFilterInput. A render belongs to the scene of its take; only the
// seeded account owns takes and renders.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/fake_cloud/cloud_state.h"

namespace vorlane::fake_cloud {

const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& renderFeedInputTypes();
const std::map<std::string, std::set<std::string>>& renderFeedEnumTypes();
const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& renderFeedArguments();

// The page of RenderPeek records ("__typename" included) for the arguments of
// the root field.
Json answerRenderFeed(const CloudState& state, const Json& args, const std::string& callerUid);

}  // namespace vorlane::fake_cloud
