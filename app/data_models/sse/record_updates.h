/*
 * Plain value structs, each carried as the data member of the envelope kind of the same name in
 * the sse_event namespace. VORLANE_VALUE_RECORD declares the record functions, and the key tables
 * behind them are in record_updates.cpp, so a member added here also needs an entry there to be
 * read or written. Deltas pair a numeric id with a diff, while full updates embed the record
 * itself. The creator and workspace payloads have no correlation id; the others do.
 */
#pragma once

// The payloads of the event stream's record updates. A full update carries the whole server
// record; a delta only the changed members, which the owning holder merges into its cached JSON.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_models/common/value_record.h"
#include "app/data_models/composables/composable.h"
#include "app/data_models/composables/composable_version.h"
#include "app/data_models/creators/render_token_wallet_balance.h"
#include "app/data_models/creators/workspace.h"
#include "app/data_models/credits/render_token_balance_update.h"
#include "app/data_models/jobs/job.h"
#include "app/data_models/renders/render.h"
#include "app/data_models/takes/take.h"
#include "app/utils/instant.h"

namespace vorlane {

struct CreatorDeltaUpdate {
  std::int64_t ownerId = 0;  // the creator's numeric id
  // Starts as an empty object because a default Json is null. A delta built without a diff then
  // means that no member changed, rather than holding something that isn't an object.
  Json resultDiff = Json::object();

  // This names the payload alone; the envelope kind around it has its own kName,
  // "SSEEvent.creatorDeltaUpdate".
  static constexpr std::string_view kName = "CreatorDeltaUpdate";
  VORLANE_VALUE_RECORD(CreatorDeltaUpdate)
};

struct ComposableFullUpdate {
  std::string correlationId;
  Composable composable{};

  static constexpr std::string_view kName = "ComposableFullUpdate";
  VORLANE_VALUE_RECORD(ComposableFullUpdate)
};

struct ComposableDeltaUpdate {
  std::string correlationId;
  std::int64_t composableId = 0;
  Json resultDiff = Json::object();

  static constexpr std::string_view kName = "ComposableDeltaUpdate";
  VORLANE_VALUE_RECORD(ComposableDeltaUpdate)
};

struct ComposableVersionFullUpdate {
  std::string correlationId;
  ComposableVersion composableVersion{};

  static constexpr std::string_view kName = "ComposableVersionFullUpdate";
  VORLANE_VALUE_RECORD(ComposableVersionFullUpdate)
};

struct ComposableVersionDeltaUpdate {
  std::string correlationId;
  // Identifies the version, not the composable it belongs to.
  std::int64_t composableVersionId = 0;
  Json resultDiff = Json::object();

  static constexpr std::string_view kName = "ComposableVersionDeltaUpdate";
  VORLANE_VALUE_RECORD(ComposableVersionDeltaUpdate)
};

struct TakeFullUpdate {
  std::string correlationId;
  Take take{};

  static constexpr std::string_view kName = "TakeFullUpdate";
  VORLANE_VALUE_RECORD(TakeFullUpdate)
};

struct TakeDeltaUpdate {
  std::string correlationId;
  std::int64_t takeId = 0;
  Json resultDiff = Json::object();

  static constexpr std::string_view kName = "TakeDeltaUpdate";
  VORLANE_VALUE_RECORD(TakeDeltaUpdate)
};

struct RenderFullUpdate {
  std::string correlationId;
  Render render{};

  static constexpr std::string_view kName = "RenderFullUpdate";
  VORLANE_VALUE_RECORD(RenderFullUpdate)
};

struct RenderDeltaUpdate {
  std::string correlationId;
  std::int64_t renderId = 0;
  Json resultDiff = Json::object();

  static constexpr std::string_view kName = "RenderDeltaUpdate";
  VORLANE_VALUE_RECORD(RenderDeltaUpdate)
};

struct JobsFullUpdate {
  std::string correlationId;
  // The list comes whole: there is no delta form for jobs, hence no result_diff to merge.
  std::vector<Job> processingJobs;  // in server order
  Instant timestamp{};
  RenderTokenWalletBalance renderTokenBalance{};

  static constexpr std::string_view kName = "JobsFullUpdate";
  VORLANE_VALUE_RECORD(JobsFullUpdate)
};

struct WorkspaceFullUpdate {
  std::int64_t workspaceId = 0;
  std::int64_t ownerId = 0;
  Workspace workspace{};  // its own id is the one that counts

  static constexpr std::string_view kName = "WorkspaceFullUpdate";
  VORLANE_VALUE_RECORD(WorkspaceFullUpdate)
};

struct WorkspaceDeltaUpdate {
  // The two ids stand in the opposite order to WorkspaceFullUpdate. Both are std::int64_t, so the
  // compiler won't notice if they are swapped.
  std::int64_t ownerId = 0;
  std::int64_t workspaceId = 0;
  Json resultDiff = Json::object();

  static constexpr std::string_view kName = "WorkspaceDeltaUpdate";
  VORLANE_VALUE_RECORD(WorkspaceDeltaUpdate)
};

}  // namespace vorlane
