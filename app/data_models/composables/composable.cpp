// The composable record, from its field list.

#include "app/data_models/composables/composable.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

// The return type is deduced, so this list has to come before the code that uses it. The record is
// defined ahead of Composable, which nests it under "extras".
constexpr auto ComposablExtras::fields() {
  return std::tuple{record::field("reality_bridge", &ComposablExtras::realityBridge)};
}
VORLANE_DEFINE_VALUE_RECORD(ComposablExtras)

constexpr auto Composable::fields() {
  using C = Composable;
  // The description, the workspace and the four version ids are optional members, so "no current
  // version" stays distinct from an id of 0. The two times name IsoInstant explicitly; dropping it
  // would put them back on the default handling of an Instant.
  return std::tuple{record::field("id", &C::id), record::field("uid", &C::uid), record::field("name", &C::name),
                    record::field("description", &C::description), record::field("status", &C::status),
                    // Kept to the microsecond: live updates are ordered by these times.
                    record::field<record::IsoInstant>("created_at", &C::createdAt),
                    record::field<record::IsoInstant>("updated_at", &C::updatedAt), record::field("owner", &C::owner),
                    record::field("current_composable_version_id", &C::currentComposableVersionId),
                    record::field("updating_composable_version_id", &C::updatingComposableVersionId),
                    record::field("reprocessing_composable_version_id", &C::reprocessingComposableVersionId),
                    record::field("previous_composable_version_id", &C::previousComposableVersionId),
                    record::field("workspace_id", &C::workspaceId), record::field("extras", &C::extras),
                    record::field("tags", &C::tags), record::field("in_default_collection", &C::inDefaultCollection),
                    record::field("in_favourites_collection", &C::inFavouritesCollection),
                    record::field("collections", &C::collections), record::field("take_count", &C::takeCount),
                    record::field("completed_take_count", &C::completedTakeCount),
                    record::field("asset_render_count", &C::assetRenderCount),
                    record::field("editing_enabled", &C::editingEnabled)};
}
// Comes last because the record takes in the extras defined above. A new member of Composable
// needs its own entry in the list, as the list names members one by one and the compiler won't
// report one left out.
VORLANE_DEFINE_VALUE_RECORD(Composable)

}  // namespace vorlane
