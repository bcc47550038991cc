/*
 * Ties each payload's C++ members to their JSON keys. A fields() function returns a tuple of key
 * and member pointer pairs, and the VORLANE_DEFINE_VALUE_RECORD line that follows it builds the
 * record's functions on that table. The keys are the wire names, so a member can be renamed freely
 * but a key can't. Because fields() has a deduced return type, its definition has to stay above
 * the macro that uses it.
 */
#include "app/data_models/sse/record_updates.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto CreatorDeltaUpdate::fields() {
  using R = CreatorDeltaUpdate;
  // There is no correlation_id in this table, unlike the composable, take and render updates: the
  // owner's id alone says whom the diff is for.
  return std::tuple{record::field("owner_id", &R::ownerId), record::field("result_diff", &R::resultDiff)};
}
VORLANE_DEFINE_VALUE_RECORD(CreatorDeltaUpdate)

constexpr auto ComposableFullUpdate::fields() {
  using R = ComposableFullUpdate;
  // A full update needs no id key of its own beside the record, as the composable arrives whole.
  return std::tuple{record::field("correlation_id", &R::correlationId), record::field("composable", &R::composable)};
}
VORLANE_DEFINE_VALUE_RECORD(ComposableFullUpdate)

constexpr auto ComposableDeltaUpdate::fields() {
  using R = ComposableDeltaUpdate;
  // The id travels next to the diff because a diff holds just the changed members and so can't be
  // relied on to name its target.
  return std::tuple{record::field("correlation_id", &R::correlationId),
                    record::field("composable_id", &R::composableId), record::field("result_diff", &R::resultDiff)};
}
VORLANE_DEFINE_VALUE_RECORD(ComposableDeltaUpdate)

constexpr auto ComposableVersionFullUpdate::fields() {
  using R = ComposableVersionFullUpdate;
  return std::tuple{record::field("correlation_id", &R::correlationId),
                    record::field("composable_version", &R::composableVersion)};
}
VORLANE_DEFINE_VALUE_RECORD(ComposableVersionFullUpdate)

constexpr auto ComposableVersionDeltaUpdate::fields() {
  using R = ComposableVersionDeltaUpdate;
  return std::tuple{record::field("correlation_id", &R::correlationId),
                    record::field("composable_version_id", &R::composableVersionId),
                    record::field("result_diff", &R::resultDiff)};
}
VORLANE_DEFINE_VALUE_RECORD(ComposableVersionDeltaUpdate)

constexpr auto TakeFullUpdate::fields() {
  using R = TakeFullUpdate;
  return std::tuple{record::field("correlation_id", &R::correlationId), record::field("take", &R::take)};
}
VORLANE_DEFINE_VALUE_RECORD(TakeFullUpdate)

constexpr auto TakeDeltaUpdate::fields() {
  using R = TakeDeltaUpdate;
  return std::tuple{record::field("correlation_id", &R::correlationId), record::field("take_id", &R::takeId),
                    record::field("result_diff", &R::resultDiff)};
}
VORLANE_DEFINE_VALUE_RECORD(TakeDeltaUpdate)

constexpr auto RenderFullUpdate::fields() {
  using R = RenderFullUpdate;
  return std::tuple{record::field("correlation_id", &R::correlationId), record::field("render", &R::render)};
}
VORLANE_DEFINE_VALUE_RECORD(RenderFullUpdate)

constexpr auto RenderDeltaUpdate::fields() {
  using R = RenderDeltaUpdate;
  return std::tuple{record::field("correlation_id", &R::correlationId), record::field("render_id", &R::renderId),
                    record::field("result_diff", &R::resultDiff)};
}
VORLANE_DEFINE_VALUE_RECORD(RenderDeltaUpdate)

constexpr auto JobsFullUpdate::fields() {
  using R = JobsFullUpdate;
  // Besides the job list this payload brings a time and a token balance, so one event refreshes
  // both jobs and balance.
  return std::tuple{record::field("correlation_id", &R::correlationId),
                    record::field("processing_jobs", &R::processingJobs), record::field("timestamp", &R::timestamp),
                    record::field("render_token_balance", &R::renderTokenBalance)};
}
VORLANE_DEFINE_VALUE_RECORD(JobsFullUpdate)

constexpr auto WorkspaceFullUpdate::fields() {
  using R = WorkspaceFullUpdate;
  return std::tuple{record::field("workspace_id", &R::workspaceId), record::field("owner_id", &R::ownerId),
                    record::field("workspace", &R::workspace)};
}
VORLANE_DEFINE_VALUE_RECORD(WorkspaceFullUpdate)

constexpr auto WorkspaceDeltaUpdate::fields() {
  using R = WorkspaceDeltaUpdate;
  // The owner comes first here and second in WorkspaceFullUpdate; each table follows the member
  // order of its own struct.
  return std::tuple{record::field("owner_id", &R::ownerId), record::field("workspace_id", &R::workspaceId),
                    record::field("result_diff", &R::resultDiff)};
}
VORLANE_DEFINE_VALUE_RECORD(WorkspaceDeltaUpdate)

}  // namespace vorlane
