// The text forms the state unions give their logs, for the variants whose fields print otherwise
// than as their own text (local times, bare texts, counts, sets, pairs of records) and the
// unions no holder test prints.

#include <gtest/gtest.h>

#include <QByteArray>

#include <string>
#include <vector>

#include "app/state/batch_render_artifact_export_state/render_artifact_batch_export_state.h"
#include "app/state/common/sse_state.h"
#include "app/state/composables/composable_version_state.h"
#include "app/state/credits/credits_bundle_offers_controller.h"
#include "app/state/http_connection/http_response.h"
#include "app/state/http_connection/plugin_state.h"
#include "app/state/me/me_state.h"
#include "app/state/processing_takes/processing_jobs_state.h"
#include "app/state/remote_config/remote_config_state.h"
#include "app/state/takes/take_download_state.h"
#include "app/state/workspace/workspace_state.h"

namespace vorlane {
namespace {

// Builds one value per union variant, takes its toString() and compares the whole string with a
// literal, so a renamed field, a changed order or a different separator fails the row. All
// timestamps come from one fixed instant, and the expected strings format it with the same Instant
// helpers. The rows therefore pin which form a variant uses, not how that form looks:
// toLocalText() for the two download failures, toText() for the other times. This also keeps the
// local rows independent of the machine's time zone. A new variant needs only a new row.
TEST(UnionTextForms, EachFieldPrintsAsItsLogsHaveAlwaysShownIt) {
  const Instant t = Instant::fromCivil(2026, 3, 4, 5, 6, 7);
  batch_export_state::Downloading downloading;
  downloading.progress = 0.5;
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  // Each row holds a label, the printed text and the expected text, and all toString() calls run
  // while this list is built, before the first comparison. Some rows depend on a detail of their
  // input: the creating takes are given as b, then a, and must print as a, then b, so the order
  // comes from the set and not from insertion. The absent balance prints as null. An error pair
  // prints its two values in parentheses without field names, while CVFailure.openFailure names
  // both. With no transfers, downloadControllers prints the count 0, whereas the empty lists
  // beside it print as [].
  const std::vector<Case> cases{
      {"entries print their texts bare",
       RemoteConfigState::loaded(3, {{"a", "x"}}, DataSource::Cache, {{"n", 2}}).toString(),
       "RemoteConfigState.loaded(version: 3, defaultEntries: {a: x}, dataSource: DataSource.Cache, entries: {n: 2})"},
      {"JSON already written reads as JSON", HTTPResponse::jsonText(QByteArray("{\"a\":1}")).toString(),
       "HTTPResponse.json(response: {\"a\":1})"},
      {"an error answer", HTTPResponse::error("bad").toString(), "HTTPResponse.error(message: bad)"},
      {"a download's failure in local time", TakeDownloadState::notDownloading(DownloadError{"gone", t}).toString(),
       "TakeDownloadState.notDownloading(error: (gone, " + t.toLocalText() + "))"},
      {"a version download's failure in local time",
       ComposableVersionDownloadState::notDownloaded(DownloadError{"gone", t}).toString(),
       "ComposableVersionDownloadState.notDownloaded(error: (gone, " + t.toLocalText() + "))"},
      {"a workspace failure in the record's time", WorkspaceState::notSynced(WorkspaceFailure{"x", t}).toString(),
       "WorkspaceState.notSynced(error: (x, " + t.toText() + "))"},
      {"creating takes as a set, in order",
       ProcessingJobState::synced(t, {}, {CreatingTake{"b"}, CreatingTake{"a"}}, std::nullopt).toString(),
       "ProcessingJobState.synced(latestTimestamp: " + t.toText() +
           ", processingJobs: [], creatingTakes: {CreatingTake(takeUid: a), CreatingTake(takeUid: b)}, "
           "latestBalance: null)"},
      {"the stream's error", SSEState::error(true).toString(),
       "SSEState.error(message: Failed to connect to Vorlane, maxAttemptsReached: true)"},
      {"a failed artifact list",
       RenderArtifactBatchExportState(
           batch_export_state::FetchFailed{RenderArtifactBatchExportFetchFailure::request("no")})
           .toString(),
       "RenderArtifactBatchExportState.fetchFailed(error: RenderArtifactBatchExportFetchFailure.request(message: no))"},
      {"transfers counted, not printed", RenderArtifactBatchExportState(downloading).toString(),
       "RenderArtifactBatchExportState.downloading(renderArtifacts: [], progress: 0.5, downloadingFiles: [], "
       "downloadControllers: 0)"},
      {"offers that failed", CreditBundleOffersState(CreditBundleOffersFailedToLoad{"e"}).toString(),
       "CreditBundleOffersState.failedToLoad(errorMessage: e)"},
      {"an account not yet had", MeState::uninitialized(CreatorError::fetchFailure("m", t)).toString(),
       "MeState.uninitialized(error: CreatorError.fetchFailure(message: m, timestamp: " + t.toText() + "))"},
      {"a variant without fields", MeState::unauthenticated().toString(), "MeState.unauthenticated()"},
      {"a version not fetched", ComposableVersionState::notSynced(CVSyncError{"m", t}).toString(),
       "ComposableVersionState.notSynced(error: (m, " + t.toText() + "))"},
      {"a version's failed step", CVFailure::openFailure("locked", t).toString(),
       "CVFailure.openFailure(message: locked, timestamp: " + t.toText() + ")"},
      {"an endpoint not started", PluginState::uninitialised().toString(), "PluginState.uninitialised()"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every differing row. All
  // rows fail at this same line, and the label is what tells them apart in the output.
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
}

}  // namespace
}  // namespace vorlane
