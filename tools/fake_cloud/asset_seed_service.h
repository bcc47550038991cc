#pragma once

// Test control of the seeded account's assets: many assets made at once, for paging and
// benchmarks. (A version's status changes go through "composable-versions/update".)

#include <optional>
#include <string>

#include <QString>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

// "assets/seed" {count, first_id?, name_prefix?, thumbnail_urls?: [url...], statuses?: [status...],
//               builder_versions?: [text...], background_hexes?: [text|null...],
//               composable_statuses?: [status...] (private without), owner_uid?, with_splat?,
//               replace?}
//   `count` assets of the seeded account, newest first, ahead of its other feed items (in place of
//   them with `replace`); lists are cycled over the assets. Answers {"composable_ids": [...], "composable_version_ids":
//   [...]}.
// None for another action.
std::optional<HttpResponse> assetSeedControl(CloudCore& core, const QString& action, const Json& body);

// A new asset of the seeded account, copied from its asset 303 and that asset's version 3301 and
// named by `ids`; private, with the version as its current one. Throws without those records.
struct TemplateAssetIds {
  qint64 id;
  std::string uid;
  qint64 versionId;
  std::string versionUid;
  std::string name;
  std::string time;
};
struct TemplateAsset {
  Json composable, version;
};
TemplateAsset assetFromTemplate(const CloudState& state, const TemplateAssetIds& ids);
// The feed item (a ComposablePeek) that lists `composable` with `version` as its current one.
Json assetFeedItem(const Json& composable, const Json& version);

// The items that pass a feed filter's "name_match" (case-insensitive, anywhere in the name).
Json itemsMatchingName(const Json& items, const Json& filter);

}  // namespace vorlane::fake_cloud
