#pragma once

// The summaries of composables and versions that lists show: a feed item in the application's
// own types, the short form of a version inside it, and a version as the list-versions call
// answers it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_models/common/value_record.h"
#include "app/data_models/composables/composable_status.h"
#include "app/data_models/composables/composable_version_status.h"
#include "app/data_models/tags/tag.h"
#include "app/utils/instant.h"
#include "app/utils/json.h"

namespace vorlane {

namespace gql {
class GComposablePeek;
class GComposableVersionPeek;
}  // namespace gql

struct ComposableVersionPeek {
  std::int64_t id = 0;
  Instant updatedAt{};

  static constexpr std::string_view kName = "ComposableVersionPeek";
  VORLANE_VALUE_OPERATIONS(ComposableVersionPeek)

  // {"id", "updated_at"}; there is no reader.
  Json toJson() const;
  // FormatError when the update time is no timestamp.
  static ComposableVersionPeek fromGql(const gql::GComposableVersionPeek& version);
};

struct ComposableVersionPeekV2 {
  std::int64_t id = 0;
  std::string uid;
  Instant updatedAt{};
  Instant createdAt{};
  std::int64_t contentVersion = 0;
  ComposableVersionStatus status;

  static constexpr std::string_view kName = "ComposableVersionPeekV2";
  VORLANE_VALUE_RECORD(ComposableVersionPeekV2)
};

struct ComposablePeek {
  std::int64_t id = 0;
  std::string uid;
  Instant updatedAt{};
  Instant createdAt{};
  std::string name;
  std::vector<TagPeek> assetTags;
  std::int64_t currentComposableVersionId = 0;
  std::optional<std::int64_t> updatingComposableVersionId;
  std::optional<std::int64_t> reprocessingComposableVersionId;
  // Taken apart from the ids above: neither is derived from the other.
  std::optional<ComposableVersionPeek> currentComposableVersion;
  std::optional<ComposableVersionPeek> updatingComposableVersion;
  std::optional<ComposableVersionPeek> reprocessingComposableVersion;
  std::int64_t takeCount = 0;
  std::int64_t completedTakeCount = 0;
  bool inDefaultCollection = false;
  bool inFavouritesCollection = false;
  bool realityBridge = false;
  std::optional<std::string> thumbnailDownloadUrl;
  // Kept as text; the views read it as a colour.
  std::optional<std::string> backgroundHex;
  bool hasAudio = false;
  bool hasAnimations = false;
  // None when the feed names no licence, unknown when it names one we do not know.
  std::optional<ComposableLicenseType> licenseType;
  bool editingEnabled = false;
  std::string ownerUid;

  static constexpr std::string_view kName = "ComposablePeek";
  VORLANE_VALUE_OPERATIONS(ComposablePeek)

  // A feed item (or any record of the fragment); FormatError when one of its times is no
  // timestamp.
  static ComposablePeek fromGql(const gql::GComposablePeek& item);

  // The version peeks present, current, updating then reprocessing; equal ones are all kept.
  std::vector<ComposableVersionPeek> versionPeeks() const;
};

}  // namespace vorlane
