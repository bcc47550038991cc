#pragma once

// Test control of the seeded account's assets: many assets made at once, for paging and
// benchmarks. (A version's status changes go through "composable-versions/update".)

#include <optional>

#include <QString>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

// "assets/seed" {count, first_id?, name_prefix?, thumbnail_urls?: [url...], statuses?: [status...],
//               builder_versions?: [text...], background_hexes?: [text|null...], owner_uid?,
//               with_splat?, replace?}
//   `count` assets of the seeded account, newest first, ahead of its other feed items (in place of
//   them with `replace`); lists are cycled over the assets. Answers {"composable_ids": [...], "composable_version_ids": [...]}.
// None for another action.
std::optional<HttpResponse> assetSeedControl(CloudCore& core, const QString& action, const Json& body);

// The items that pass a feed filter's "name_match" (case-insensitive, anywhere in the name).
Json itemsMatchingName(const Json& items, const Json& filter);

}  // namespace vorlane::fake_cloud
