#pragma once

// The summaries of composables and versions that lists show: a feed item in the application's
// own types, the short form of a version inside it, and a version as the list-versions call
// answers it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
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
  static constexpr auto fields() {
    return std::tuple{record::field("id", &ComposableVersionPeek::id),
                      record::field("updated_at", &ComposableVersionPeek::updatedAt)};
  }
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
  static constexpr auto fields() {
    using V = ComposableVersionPeekV2;
    return std::tuple{record::field("id", &V::id),
                      record::field("uid", &V::uid),
                      record::field("updated_at", &V::updatedAt),
                      record::field("created_at", &V::createdAt),
                      record::field("content_version", &V::contentVersion),
                      record::field("status", &V::status)};
  }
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
  static constexpr auto fields() {
    using P = ComposablePeek;
    return std::tuple{record::field("id", &P::id),
                      record::field("uid", &P::uid),
                      record::field("updated_at", &P::updatedAt),
                      record::field("created_at", &P::createdAt),
                      record::field("name", &P::name),
                      record::field("asset_tags", &P::assetTags),
                      record::field("current_composable_version_id", &P::currentComposableVersionId),
                      record::field("updating_composable_version_id", &P::updatingComposableVersionId),
                      record::field("reprocessing_composable_version_id", &P::reprocessingComposableVersionId),
                      record::field("current_composable_version", &P::currentComposableVersion),
                      record::field("updating_composable_version", &P::updatingComposableVersion),
                      record::field("reprocessing_composable_version", &P::reprocessingComposableVersion),
                      record::field("take_count", &P::takeCount),
                      record::field("completed_take_count", &P::completedTakeCount),
                      record::field("in_default_collection", &P::inDefaultCollection),
                      record::field("in_favourites_collection", &P::inFavouritesCollection),
                      record::field("reality_bridge", &P::realityBridge),
                      record::field("thumbnail_download_url", &P::thumbnailDownloadUrl).signedUrl(),
                      record::field("background_hex", &P::backgroundHex),
                      record::field("has_audio", &P::hasAudio),
                      record::field("has_animations", &P::hasAnimations),
                      record::field("license_type", &P::licenseType),
                      record::field("editing_enabled", &P::editingEnabled),
                      record::field("owner_uid", &P::ownerUid)};
  }
  VORLANE_VALUE_OPERATIONS(ComposablePeek)

  // A feed item (or any record of the fragment); FormatError when one of its times is no
  // timestamp.
  static ComposablePeek fromGql(const gql::GComposablePeek& item);

  // The version peeks present, current, updating then reprocessing; equal ones are all kept.
  std::vector<ComposableVersionPeek> versionPeeks() const;
};

}  // namespace vorlane
