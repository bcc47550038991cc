#pragma once

// The full record of one scene or asset, as the service's detail calls and full updates carry it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/data_models/collections/collection_base.h"
#include "app/data_models/common/value_record.h"
#include "app/data_models/composables/composable_status.h"
#include "app/data_models/creators/creator_base.h"
#include "app/data_models/tags/tag.h"
#include "app/utils/instant.h"

namespace vorlane {

// The name lacks the "e" before "Extras", in its text form too.
struct ComposablExtras {
  bool realityBridge = false;

  static constexpr std::string_view kName = "ComposablExtras";
  static constexpr auto fields() { return std::tuple{record::field("reality_bridge", &ComposablExtras::realityBridge)}; }
  VORLANE_VALUE_RECORD(ComposablExtras)
};

struct Composable {
  std::int64_t id = 0;
  std::string uid;
  std::string name;
  std::optional<std::string> description;
  ComposableStatus status;
  Instant createdAt{};
  Instant updatedAt{};
  CreatorBase owner;
  // Every version id may be absent, the current one's too (a composable still being made).
  std::optional<std::int64_t> currentComposableVersionId;
  std::optional<std::int64_t> updatingComposableVersionId;
  std::optional<std::int64_t> reprocessingComposableVersionId;
  std::optional<std::int64_t> previousComposableVersionId;
  std::optional<std::int64_t> workspaceId;
  ComposablExtras extras;
  std::vector<Tag> tags;
  bool inDefaultCollection = false;
  bool inFavouritesCollection = false;
  std::vector<CollectionBase> collections;
  std::int64_t takeCount = 0;
  std::int64_t completedTakeCount = 0;
  std::int64_t assetRenderCount = 0;
  bool editingEnabled = false;

  static constexpr std::string_view kName = "Composable";
  static constexpr auto fields() {
    using C = Composable;
    return std::tuple{record::field("id", &C::id),
                      record::field("uid", &C::uid),
                      record::field("name", &C::name),
                      record::field("description", &C::description),
                      record::field("status", &C::status),
                      // Kept to the microsecond: live updates are ordered by these times.
                      record::field<record::IsoInstant>("created_at", &C::createdAt),
                      record::field<record::IsoInstant>("updated_at", &C::updatedAt),
                      record::field("owner", &C::owner),
                      record::field("current_composable_version_id", &C::currentComposableVersionId),
                      record::field("updating_composable_version_id", &C::updatingComposableVersionId),
                      record::field("reprocessing_composable_version_id", &C::reprocessingComposableVersionId),
                      record::field("previous_composable_version_id", &C::previousComposableVersionId),
                      record::field("workspace_id", &C::workspaceId),
                      record::field("extras", &C::extras),
                      record::field("tags", &C::tags),
                      record::field("in_default_collection", &C::inDefaultCollection),
                      record::field("in_favourites_collection", &C::inFavouritesCollection),
                      record::field("collections", &C::collections),
                      record::field("take_count", &C::takeCount),
                      record::field("completed_take_count", &C::completedTakeCount),
                      record::field("asset_render_count", &C::assetRenderCount),
                      record::field("editing_enabled", &C::editingEnabled)};
  }
  VORLANE_VALUE_RECORD(Composable)
};

}  // namespace vorlane
