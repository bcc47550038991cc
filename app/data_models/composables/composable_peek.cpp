// The composable and version summaries, from their field lists and the API's peek records.

#include "app/data_models/composables/composable_peek.h"

#include "app/data_models/common/value_record_impl.h"
#include "app/utils/date_time_helpers.h"
#include "gql/composables/composable_peek.h"
#include "gql/composables/composable_version_peek.h"

namespace vorlane {

VORLANE_DEFINE_VALUE_OPERATIONS(ComposableVersionPeek)
VORLANE_DEFINE_VALUE_RECORD(ComposableVersionPeekV2)
VORLANE_DEFINE_VALUE_OPERATIONS(ComposablePeek)

Json ComposableVersionPeek::toJson() const { return record::detail::writeRecord(*this); }

ComposableVersionPeek ComposableVersionPeek::fromGql(const gql::GComposableVersionPeek& version) {
  return ComposableVersionPeek{version.id(), DateTimeHelpers::parse(version.updated_at())};
}

namespace {

std::optional<ComposableVersionPeek> composablePeekVersionOf(const gql::GComposableVersionPeek* version) {
  if (!version) return std::nullopt;
  return ComposableVersionPeek::fromGql(*version);
}

}  // namespace

ComposablePeek ComposablePeek::fromGql(const gql::GComposablePeek& item) {
  ComposablePeek out;
  out.id = item.id();
  out.uid = item.uid();
  out.updatedAt = DateTimeHelpers::parse(item.updated_at());
  out.createdAt = DateTimeHelpers::parse(item.created_at());
  out.name = item.name();
  const auto tags = item.asset_tags();
  out.assetTags.reserve(tags.size());
  for (const auto& tag : tags) out.assetTags.push_back(TagPeek::fromGql(tag));
  out.currentComposableVersionId = item.current_composable_version_id();
  out.updatingComposableVersionId = item.updating_composable_version_id();
  out.reprocessingComposableVersionId = item.reprocessing_composable_version_id();
  out.currentComposableVersion = composablePeekVersionOf(item.current_composable_version());
  out.updatingComposableVersion = composablePeekVersionOf(item.updating_composable_version());
  out.reprocessingComposableVersion = composablePeekVersionOf(item.reprocessing_composable_version());
  out.takeCount = item.take_count();
  out.completedTakeCount = item.completed_take_count();
  out.inDefaultCollection = item.in_default_collection();
  out.inFavouritesCollection = item.in_favourites_collection();
  out.realityBridge = item.reality_bridge();
  out.thumbnailDownloadUrl = item.thumbnail_download_url();
  out.backgroundHex = item.background_hex();
  out.hasAudio = item.has_audio();
  out.hasAnimations = item.has_animations();
  if (const auto license = item.license_type()) out.licenseType = ComposableLicenseType::fromJsonString(*license);
  out.editingEnabled = item.editing_enabled();
  out.ownerUid = item.owner_uid();
  return out;
}

std::vector<ComposableVersionPeek> ComposablePeek::versionPeeks() const {
  std::vector<ComposableVersionPeek> out;
  for (const auto* peek : {&currentComposableVersion, &updatingComposableVersion, &reprocessingComposableVersion}) {
    if (*peek) out.push_back(**peek);
  }
  return out;
}

}  // namespace vorlane
