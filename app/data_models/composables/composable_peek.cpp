// The composable and version summaries, from their field lists and the API's peek records.

#include "app/data_models/composables/composable_peek.h"

#include "app/data_models/common/value_record_impl.h"
#include "app/utils/date_time_helpers.h"
#include "gql/composables/composable_peek.h"
#include "gql/composables/composable_version_peek.h"

namespace vorlane {

// Turns the API's peek records into the application's value types and lists the wire keys those
// types go by. ComposablePeek::fromGql drives the conversion: it copies plain values, parses the
// times, and hands the nested versions to versionOf, which goes on to
// ComposableVersionPeek::fromGql when there is a record. The field lists stand above the macros
// and toJson, because a function with a deduced return type cannot be used until its definition
// has been seen.
constexpr auto ComposableVersionPeek::fields() {
  return std::tuple{record::field("id", &ComposableVersionPeek::id),
                    record::field("updated_at", &ComposableVersionPeek::updatedAt)};
}
// The struct declares toJson itself, so that one is defined by hand further down and not by this
// macro.
VORLANE_DEFINE_VALUE_OPERATIONS(ComposableVersionPeek)

constexpr auto ComposableVersionPeekV2::fields() {
  using V = ComposableVersionPeekV2;
  // The six entries cover the six members; a member added to the struct stays out of the list
  // until it is named here.
  return std::tuple{record::field("id", &V::id),
                    record::field("uid", &V::uid),
                    record::field("updated_at", &V::updatedAt),
                    record::field("created_at", &V::createdAt),
                    record::field("content_version", &V::contentVersion),
                    record::field("status", &V::status)};
}
VORLANE_DEFINE_VALUE_RECORD(ComposableVersionPeekV2)

constexpr auto ComposablePeek::fields() {
  using P = ComposablePeek;
  // Keys and members are paired by hand here and the members filled by hand in fromGql, so a new
  // member needs a line in both places. The thumbnail address is the one entry marked signedUrl.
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
VORLANE_DEFINE_VALUE_OPERATIONS(ComposablePeek)

Json ComposableVersionPeek::toJson() const { return record::detail::writeRecord(*this); }

ComposableVersionPeek ComposableVersionPeek::fromGql(const gql::GComposableVersionPeek& version) {
  // The braces fill the members in declaration order, so id has to stay ahead of updatedAt in the
  // struct.
  return ComposableVersionPeek{version.id(), DateTimeHelpers::parse(version.updated_at())};
}

namespace composable_peek {
namespace {

std::optional<ComposableVersionPeek> versionOf(const gql::GComposableVersionPeek* version) {
  // A null record becomes an empty optional before anything is dereferenced.
  if (!version) return std::nullopt;
  return ComposableVersionPeek::fromGql(*version);
}

}  // namespace
}  // namespace composable_peek

ComposablePeek ComposablePeek::fromGql(const gql::GComposablePeek& item) {
  ComposablePeek out;
  out.id = item.id();
  out.uid = item.uid();
  // A time that does not parse ends the call here or in the version peeks below; out is still
  // local then, so the caller gets no half-filled summary.
  out.updatedAt = DateTimeHelpers::parse(item.updated_at());
  out.createdAt = DateTimeHelpers::parse(item.created_at());
  out.name = item.name();
  // Held in a local so that the reserve and the loop work from the same list; three tags give
  // three entries in the order received, repeats included.
  const auto tags = item.asset_tags();
  out.assetTags.reserve(tags.size());
  for (const auto& tag : tags) out.assetTags.push_back(TagPeek::fromGql(tag));
  // The current id has no empty state, while the updating and reprocessing ids may be absent.
  out.currentComposableVersionId = item.current_composable_version_id();
  out.updatingComposableVersionId = item.updating_composable_version_id();
  out.reprocessingComposableVersionId = item.reprocessing_composable_version_id();
  // Presence follows the record alone: an updating id of 42 with a null record gives the id and an
  // empty peek.
  out.currentComposableVersion = composable_peek::versionOf(item.current_composable_version());
  out.updatingComposableVersion = composable_peek::versionOf(item.updating_composable_version());
  out.reprocessingComposableVersion = composable_peek::versionOf(item.reprocessing_composable_version());
  out.takeCount = item.take_count();
  out.completedTakeCount = item.completed_take_count();
  out.inDefaultCollection = item.in_default_collection();
  out.inFavouritesCollection = item.in_favourites_collection();
  out.realityBridge = item.reality_bridge();
  out.thumbnailDownloadUrl = item.thumbnail_download_url();
  out.backgroundHex = item.background_hex();
  out.hasAudio = item.has_audio();
  out.hasAnimations = item.has_animations();
  // With no licence text the member is left as it was built, empty.
  if (const auto license = item.license_type()) out.licenseType = ComposableLicenseType::fromJsonString(*license);
  out.editingEnabled = item.editing_enabled();
  out.ownerUid = item.owner_uid();
  return out;
}

// The result holds copies, so it stays valid after the summary is gone. With a current and a
// reprocessing version but no updating one it has two entries, the reprocessing one at index 1, so
// a position does not tell which role a version has.
std::vector<ComposableVersionPeek> ComposablePeek::versionPeeks() const {
  std::vector<ComposableVersionPeek> out;
  // The list holds the addresses of the three optionals, which avoids copying them: *peek is the
  // optional to test and **peek the version inside it.
  for (const auto* peek : {&currentComposableVersion, &updatingComposableVersion, &reprocessingComposableVersion}) {
    if (*peek) out.push_back(**peek);
  }
  return out;
}

}  // namespace vorlane
