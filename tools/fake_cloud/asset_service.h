#pragma once

// Assets of the seeded account: CreateComposable and UpdateComposableVersion on the GraphQL
// endpoint, and a new asset version built from an uploaded source through the versions' create
// call of the REST service. Each source and thumbnail must name an upload slot of its class whose
// file has been posted.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/graphql_document.h"
#include "tools/fake_cloud/http_server.h"
#include "tools/fake_cloud/take_seed.h"

namespace vorlane::fake_cloud {

using AssetFieldList = std::vector<std::pair<std::string, std::string>>;

void addAssetSchema(GqlSchema& schema);
const std::map<std::string, AssetFieldList>& assetInputTypes();
const std::map<std::string, AssetFieldList>& assetArguments();
const std::map<std::string, std::vector<std::string>>& assetEnumTypes();

// The answer of an asset mutation: the record (with "__typename"), or the JSON text of the
// service's error record.
struct AssetAnswer {
  std::optional<Json> record;
  std::string error;
};
// An uploaded thumbnail is served at once, at an address `sign` makes for its storage key.
AssetAnswer answerCreateComposable(CloudCore& core, const Json& args, const std::string& callerUid,
                                   const SignFile& sign);
AssetAnswer answerUpdateComposableVersion(CloudCore& core, const Json& args, const std::string& callerUid,
                                          const SignFile& sign);

// Whether a versions' create body asks for an asset version.
bool isAssetVersionCreate(const Json& body);
// POST composable-versions/create with an asset body: the new version, built from the uploaded
// source, or the service's error record.
HttpResponse createAssetVersion(CloudCore& core, const Json& body, bool owner, qint64* createdId = nullptr);

}  // namespace vorlane::fake_cloud
