#pragma once

// The version commands of the composable service (retry, cancel, create) and the splat mutations
// of the GraphQL endpoint. Commands change the stored record and push its change on the event
// stream as a partial update.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/graphql_document.h"

namespace vorlane::fake_cloud {

// Splat types, input types and root-field arguments for the GraphQL endpoint's schema.
void addSplatSchema(GqlSchema& schema);
const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& splatInputTypes();
const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& splatArguments();

// The answer of generateSplat / regenerateSplat: the new splat (with "__typename"), or the JSON
// text of the service's error record when the version is not the caller's.
struct SplatAnswer {
  std::optional<Json> splat;
  std::string error;
};
SplatAnswer answerSplatMutation(CloudState& state, const Json& input, const std::string& callerUid, bool regenerate);

}  // namespace vorlane::fake_cloud
