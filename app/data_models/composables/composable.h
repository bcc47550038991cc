#pragma once

// The full record of one scene or asset, as the service's detail calls and full updates carry it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
  VORLANE_VALUE_RECORD(Composable)
};

}  // namespace vorlane
