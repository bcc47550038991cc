// What the cloud-jobs panel shows of takes and renders, and when it takes a job off, as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/ui/flatland/job_card_model.h"
#include "app/ui/flatland/job_card_texts.h"
#include "app/ui/flatland/processing_jobs_column_model.h"
#include "tests/support/take_json.h"

using namespace vorlane;

namespace {

// Builds a take the way the app receives one, as JSON run through Take::fromJson, so the tables
// also cover how type and status names are parsed. The height matters only for the resolution part
// of the status line.
Take takeIn(Json takeType, Json status, std::int64_t backplateHeight = 1920, Json sceneName = "Kitchen") {
  Json json = fakes::takeJsonWith(7, std::move(takeType), std::move(status));
  json["frame_settings"]["backplate_resolution"]["y"] = backplateHeight;
  json["scene_name"] = std::move(sceneName);
  return Take::fromJson(json);
}
// A placeholder is a take type of its own, with the kind of take it stands for in a second key.
Json placeholderType() {
  return Json{{"take_type_key", "PlaceholderTakeType"}, {"placeholder_type", "StillARTakePlaceholderType"}};
}
// Any name is accepted, which lets a test pass one the parser does not know and see the fallback.
Json statusOf(const char* type) { return Json{{"status_type", type}}; }
// The optional details are present but null, so these cases also need the parser to accept null
// for them.
Json failedTake(const char* error) {
  return Json{{"status_type", "FailedTakeStatus"}, {"error", error}, {"stack_trace", nullptr}, {"message", nullptr}};
}

// Only type and status are set and the rest keeps its defaults, so a text or progress that differs
// between two cases comes from these two alone.
Render renderOf(RenderType type, RenderStatus status) {
  Render r;
  r.renderType = std::move(type);
  r.status = std::move(status);
  return r;
}
RenderStatus failed(RenderErrorType error) {
  return RenderStatus::failedStatus(std::move(error), std::nullopt, std::nullopt);
}

// Source and time are the same for each synced state, so two states in the removal tables differ
// only by the status given.
TakeState syncedTake(Take t) { return TakeState::synced(std::move(t), LoadSource::network(), Instant{}); }
RenderState syncedRender(RenderStatus s) {
  return RenderState::synced(renderOf(RenderType::video(0, 9), std::move(s)), LoadSource::network(), Instant{});
}

}  // namespace

// For a placeholder the type decides the text while the take is processing or in its default
// status, but a deletion still wins. An ordinary take in its default status shows type and
// resolution, so a height of 1920 reads "1080p" and 2160 reads "4K". Pending and finished deletion
// share one text, and a status or error name the parser does not know falls back to a general
// line.
TEST(JobTakeCard, StatusLines) {
  struct Case {
    const char* name;
    Take take;
    std::string line;
  };
  const Case cases[] = {
      {"placeholder processing", takeIn(placeholderType(), statusOf("ProcessingTakeStatus")), "Creating..."},
      {"placeholder default", takeIn(placeholderType(), statusOf("DefaultTakeStatus")), "Creating..."},
      {"placeholder deleted", takeIn(placeholderType(), statusOf("DeletedTakeStatus")), "Deleted"},
      {"still 1920 high", takeIn(fakes::stillTakeTypeJson(), statusOf("DefaultTakeStatus")), "Still \u2022 1080p"},
      {"still 2160 high", takeIn(fakes::stillTakeTypeJson(), statusOf("DefaultTakeStatus"), 2160), "Still \u2022 4K"},
      {"queued", takeIn(fakes::stillTakeTypeJson(), statusOf("QueuedForProcessingTakeStatus")),
       "Queued for processing..."},
      {"processing", takeIn(fakes::videoTakeTypeJson(), statusOf("ProcessingTakeStatus")), "Processing..."},
      {"pending delete", takeIn(fakes::stillTakeTypeJson(), statusOf("PendingDeleteTakeStatus")), "Deleted"},
      {"deleted", takeIn(fakes::stillTakeTypeJson(), statusOf("DeletedTakeStatus")), "Deleted"},
      {"unknown", takeIn(fakes::stillTakeTypeJson(), statusOf("SomethingNewTakeStatus")), "Unknown Take Status"},
      {"failed processing", takeIn(fakes::stillTakeTypeJson(), failedTake("ProcessingFailedTakeError")),
       "Failed to process take"},
      {"failed upload", takeIn(fakes::stillTakeTypeJson(), failedTake("ProcessingUploadFailedTakeError")),
       "Failed to upload take artifacts"},
      {"failed render creation", takeIn(fakes::stillTakeTypeJson(), failedTake("RenderCreationTakeError")),
       "Render failed to create"},
      {"failed stale", takeIn(fakes::stillTakeTypeJson(), failedTake("StaleTakeError")), "Take staleness occured"},
      {"failed timeout", takeIn(fakes::stillTakeTypeJson(), failedTake("TimeoutTakeError")), "Take timeout occured"},
      {"failed unknown", takeIn(fakes::stillTakeTypeJson(), failedTake("NewKindTakeError")), "Unknown take failure"},
  };
  // The row's name is printed on failure, because the loop gives the same source position for each
  // case.
  for (const Case& k : cases) EXPECT_EQ(takeStatusLine(k.take), k.line) << k.name;
}

TEST(RenderCardInfo, StatusTextsChipsTypesAndCredits) {
  // Waiting and running phases mostly share a text, but the queued states do not agree with each
  // other: queued() reads "Creating", queuedForPreparation() "Preparing", and only
  // queuedForRendering() "Queued". A failure shows just "Error" here, since its cause has a text
  // of its own in the next table.
  const std::pair<RenderStatus, const char*> statuses[] = {
      {RenderStatus::defaultStatus(), "Completed"},
      {RenderStatus::building(), "Building"},
      {RenderStatus::queued(), "Creating"},
      {RenderStatus::queuedForPreparation(), "Preparing"},
      {RenderStatus::preparing(), "Preparing"},
      {RenderStatus::queuedForRendering(), "Queued"},
      {RenderStatus::rendering(1, 2), "Rendering"},
      {RenderStatus::queuedForPackaging(), "Packaging"},
      {RenderStatus::packaging(), "Packaging"},
      {RenderStatus::queuedForVodPackaging(), "Packaging"},
      {RenderStatus::vodPackaging(), "Packaging"},
      {RenderStatus::queuedForStabilizing(), "Stabilizing"},
      {RenderStatus::stabilizing(), "Stabilizing"},
      {RenderStatus::deleted(), "Deleted"},
      {RenderStatus::cancelled(), "Cancelled"},
      {failed(RenderErrorType::timeout()), "Error"},
      {RenderStatus::unknown(), "-"},
  };
  for (const auto& [status, text] : statuses) EXPECT_EQ(renderStatusMessage(status), text) << status.toString();

  // Missing artifacts are reported as an internal error, without naming the cause. The unknown
  // kind gives the bare word "Unknown", which the progress message then shows as it is.
  const std::pair<RenderErrorType, const char*> failures[] = {
      {RenderErrorType::artifactsMissing(), "An internal error occurred."},
      {RenderErrorType::batchPackagingTimeout(), "A batch packaging timeout error occurred."},
      {RenderErrorType::packaging(), "A packaging error occurred."},
      {RenderErrorType::preparation(), "A preparation error occurred."},
      {RenderErrorType::rendering(), "A rendering error occurred."},
      {RenderErrorType::sceneBuild(), "A scene build error occurred."},
      {RenderErrorType::stabilizing(), "A stabilizing error occurred."},
      {RenderErrorType::stale(), "A stale error occurred."},
      {RenderErrorType::timeout(), "A timeout error occurred."},
      {RenderErrorType::unknown(), "Unknown"},
  };
  for (const auto& [error, text] : failures) EXPECT_EQ(renderFailureText(error), text) << error.toString();

  EXPECT_EQ(resolutionChipText(RendererResolutionKey::renderResolution720()), "720p");
  EXPECT_EQ(resolutionChipText(RendererResolutionKey::renderResolution1080()), "1080p");
  EXPECT_EQ(resolutionChipText(RendererResolutionKey::renderResolution2k()), "2K");
  EXPECT_EQ(resolutionChipText(RendererResolutionKey::renderResolution4k()), "4K");
  // An unknown resolution gives a dash, the same mark the status, type and credits texts use when
  // there is nothing to show.
  EXPECT_EQ(resolutionChipText(RendererResolutionKey::unknown()), "-");

  EXPECT_EQ(renderTypeText(RenderType::thumbnail(0)), "Thumbnail");
  EXPECT_EQ(renderTypeText(RenderType::still(0)), "Still");
  EXPECT_EQ(renderTypeText(RenderType::video(0, 1)), "Video");
  EXPECT_EQ(renderTypeText(RenderType::test(0)), "Test");
  EXPECT_EQ(renderTypeText(RenderType::unknown()), "-");

  // Credits are rounded to whole numbers with halves going away from zero, so 12.5 gives "13",
  // where rounding to even would give "12". -0.4 becomes "0" without a minus sign. NaN, infinity
  // and 1e300 give a dash, as none of them fits an integer type, and converting such a double to
  // one is undefined in C++.
  const std::pair<double, const char*> credits[] = {{12.6, "13"},
                                                    {12.4, "12"},
                                                    {12.5, "13"},
                                                    {0, "0"},
                                                    {-0.4, "0"},
                                                    {std::nan(""), "-"},
                                                    {std::numeric_limits<double>::infinity(), "-"},
                                                    {1e300, "-"}};
  for (const auto& [value, text] : credits) EXPECT_EQ(creditsText(value), text) << value;
}

TEST(RenderCardInfo, ProgressByStatusAndRenderType) {
  using Kind = RenderProgress::Kind;
  // Both ends of the range count, so 0 to 47 is 48 frames, the total in most of the texts below.
  const RenderType video = RenderType::video(0, 47);
  struct Case {
    const char* name;
    Render render;
    // The expected values are given in the order kind, bar value, left text, right text, message.
    // No bar value means a bar without a known position, which differs from 0.0, an empty bar.
    // Empty braces are the default progress, expected where there is nothing to draw, as for a
    // thumbnail being rendered.
    RenderProgress progress;
  };
  // The total comes from the render type: rendering(12, 30) over 48 frames gives 12 / 48 = 0.25,
  // and the 30 plays no part. Packaging and waiting for stabilizing show full frames but no bar
  // value. A still being rendered shows "0%" with no bar value either. A range from 10 to 9 has no
  // frames and one from 10 to 2 would have -7, so both give dashes. The bar is held between 0 and
  // 1 while the text keeps the reported count: 15 of 10 fills it, -4 leaves it empty.
  const Case cases[] = {
      {"rendering video",
       renderOf(video, RenderStatus::rendering(12, 30)),
       {Kind::bar, 0.25, "12/48 Frames", "25%", ""}},
      {"completed video", renderOf(video, RenderStatus::defaultStatus()), {Kind::bar, 1.0, "48/48 Frames", "100%", ""}},
      {"completed still",
       renderOf(RenderType::still(3), RenderStatus::defaultStatus()),
       {Kind::bar, 1.0, "1/1 Frames", "100%", ""}},
      {"packaging video",
       renderOf(video, RenderStatus::packaging()),
       {Kind::bar, std::nullopt, "48/48 Frames", "100%", ""}},
      {"vod packaging",
       renderOf(video, RenderStatus::queuedForVodPackaging()),
       {Kind::bar, std::nullopt, "48/48 Frames", "100%", ""}},
      {"queued for stabilizing",
       renderOf(video, RenderStatus::queuedForStabilizing()),
       {Kind::bar, std::nullopt, "48/48 Frames", "100%", ""}},
      {"stabilizing", renderOf(video, RenderStatus::stabilizing()), {Kind::bar, std::nullopt, "", "", ""}},
      {"cancelled", renderOf(video, RenderStatus::cancelled()), {Kind::bar, 0.0, "-", "-", ""}},
      {"deleted", renderOf(video, RenderStatus::deleted()), {Kind::bar, 0.0, "-", "-", ""}},
      {"queued", renderOf(video, RenderStatus::queued()), {Kind::bar, std::nullopt, "-", "-", ""}},
      {"queued for rendering",
       renderOf(video, RenderStatus::queuedForRendering()),
       {Kind::bar, std::nullopt, "-", "-", ""}},
      {"building", renderOf(video, RenderStatus::building()), {Kind::bar, std::nullopt, "-", "0%", ""}},
      {"preparing", renderOf(video, RenderStatus::preparing()), {Kind::bar, std::nullopt, "-", "0%", ""}},
      {"rendering still",
       renderOf(RenderType::still(0), RenderStatus::rendering(0, 1)),
       {Kind::bar, std::nullopt, "0/1 Frames", "0%", ""}},
      {"rendering thumbnail", renderOf(RenderType::thumbnail(0), RenderStatus::rendering(0, 1)), {}},
      {"rendering test", renderOf(RenderType::test(0), RenderStatus::rendering(0, 1)), {}},
      {"unknown", renderOf(video, RenderStatus::unknown()), {}},
      {"failed",
       renderOf(video, failed(RenderErrorType::sceneBuild())),
       {Kind::message, std::nullopt, "", "", "A scene build error occurred."}},
      {"failed unknown kind",
       renderOf(video, failed(RenderErrorType::unknown())),
       {Kind::message, std::nullopt, "", "", "Unknown"}},
      // Nothing divides by an empty frame range, and no bar runs past its ends.
      {"rendering empty range",
       renderOf(RenderType::video(10, 9), RenderStatus::rendering(3, 0)),
       {Kind::bar, std::nullopt, "-", "-", ""}},
      {"rendering reversed range",
       renderOf(RenderType::video(10, 2), RenderStatus::rendering(3, 0)),
       {Kind::bar, std::nullopt, "-", "-", ""}},
      {"completed empty range",
       renderOf(RenderType::video(10, 9), RenderStatus::defaultStatus()),
       {Kind::bar, 1.0, "-", "100%", ""}},
      {"more frames than the range",
       renderOf(RenderType::video(0, 9), RenderStatus::rendering(15, 10)),
       {Kind::bar, 1.0, "15/10 Frames", "100%", ""}},
      {"negative frames",
       renderOf(RenderType::video(0, 9), RenderStatus::rendering(-4, 10)),
       {Kind::bar, 0.0, "-4/10 Frames", "0%", ""}},
  };
  for (const Case& k : cases) {
    const RenderProgress p = renderProgress(k.render);
    // A missing bar value is printed as -1, which cannot be mistaken for a real one because those
    // stay between 0 and 1.
    EXPECT_EQ(p, k.progress) << k.name << ": " << p.left << " | " << p.right << " | " << p.value.value_or(-1);
  }
  // 47 - 0 + 1 gives 48. A thumbnail is one frame whatever its frame number, so the 5 does not
  // count.
  EXPECT_EQ(renderFrameCount(RenderType::video(0, 47)), 48);
  EXPECT_EQ(renderFrameCount(RenderType::thumbnail(5)), 1);
}

TEST(JobRemoval, TakeAndRenderRules) {
  const TakeState notSynced = TakeState::notSynced();
  auto take = [](const char* status) { return syncedTake(takeIn(fakes::stillTakeTypeJson(), statusOf(status))); };
  // The rule looks at a change, so each case holds the state before and the state after, and
  // whether the job is then taken off the panel.
  struct TakeCase {
    const char* name;
    TakeState previous, next;
    bool over;
  };
  // A take is over when it turns to its default status from another one, or when it is deleted or
  // about to be. Default followed by default is no change. Both sides have to be synced, so a
  // first sync never removes anything, not even one that arrives deleted. A failed take stays on
  // the panel.
  const TakeCase takes[] = {
      {"processing to default", take("ProcessingTakeStatus"), take("DefaultTakeStatus"), true},
      {"default again", take("DefaultTakeStatus"), take("DefaultTakeStatus"), false},
      {"first sync already default", notSynced, take("DefaultTakeStatus"), false},
      {"to pending delete", take("ProcessingTakeStatus"), take("PendingDeleteTakeStatus"), true},
      {"to deleted", take("DefaultTakeStatus"), take("DeletedTakeStatus"), true},
      {"to failed", take("ProcessingTakeStatus"),
       syncedTake(takeIn(fakes::stillTakeTypeJson(), failedTake("StaleTakeError"))), false},
      {"deleted while not synced after", take("ProcessingTakeStatus"), notSynced, false},
      {"first sync deleted", notSynced, take("DeletedTakeStatus"), false},
  };
  for (const TakeCase& k : takes) EXPECT_EQ(takeJobOver(k.previous, k.next), k.over) << k.name;

  struct RenderCase {
    const char* name;
    RenderState previous, next;
    bool over;
  };
  // Renders follow the same rule as takes. Reaching the default status or being deleted ends the
  // job, while a failed or cancelled render stays, and a render seen for the first time is left
  // alone even when it is already complete.
  const RenderCase renders[] = {
      {"rendering to default", syncedRender(RenderStatus::rendering(1, 10)),
       syncedRender(RenderStatus::defaultStatus()), true},
      {"to deleted", syncedRender(RenderStatus::queued()), syncedRender(RenderStatus::deleted()), true},
      {"to failed", syncedRender(RenderStatus::rendering(1, 10)), syncedRender(failed(RenderErrorType::timeout())),
       false},
      {"to cancelled", syncedRender(RenderStatus::rendering(1, 10)), syncedRender(RenderStatus::cancelled()), false},
      {"default again", syncedRender(RenderStatus::defaultStatus()), syncedRender(RenderStatus::defaultStatus()),
       false},
      {"first sync default", RenderState::notSynced(), syncedRender(RenderStatus::defaultStatus()), false},
  };
  for (const RenderCase& k : renders) EXPECT_EQ(renderJobOver(k.previous, k.next), k.over) << k.name;
}

TEST(JobsPanelRefresh, OnlyADifferentSetOfSyncedJobsCounts) {
  // The uid goes into both the job and its peek, as the two describe the same take.
  auto takeJob = [](const char* uid, TakeStatus status) {
    TakePeek p;
    p.uid = uid;
    p.status = std::move(status);
    return Job{JobTypeTake{uid, p}};
  };
  auto renderJob = [](const char* uid, RenderStatus status) {
    RenderPeek p;
    p.uid = uid;
    p.status = std::move(status);
    return Job{JobTypeRender{uid, "tk", p}};
  };
  // The time is fixed and the remaining arguments are empty, so states built here differ only in
  // their jobs.
  auto synced = [](std::vector<Job> jobs) {
    return ProcessingJobState::synced(Instant{}, std::move(jobs), {}, std::nullopt);
  };
  // One take and one render, so the comparison has to cope with both kinds of job in one list.
  const Job a = takeJob("a", TakeStatus::processingStatus());
  const Job b = renderJob("b", RenderStatus::rendering(1, 10));
  struct Case {
    const char* name;
    ProcessingJobState previous, next;
    bool refresh;
  };
  // Jobs are compared as a set, so order does not matter, but the peek is part of a job: the same
  // render going from 1 to 2 finished frames counts as a difference. When either side is unsynced
  // there is nothing to compare and no refresh follows. The last case changes only the time of the
  // snapshot and must not cause one either.
  const Case cases[] = {
      {"same jobs in another order", synced({a, b}), synced({b, a}), false},
      {"a job added", synced({a}), synced({a, b}), true},
      {"a job removed", synced({a, b}), synced({b}), true},
      {"a peek changed", synced({a, b}), synced({a, renderJob("b", RenderStatus::rendering(2, 10))}), true},
      {"from the unsynced state", ProcessingJobState::unitialized(), synced({a, b}), false},
      {"to the unsynced state", synced({a}), ProcessingJobState::unitialized("gone"), false},
      {"only the wallet or the time", synced({a}),
       ProcessingJobState::synced(Instant::fromCivil(2025, 1, 1), {a}, {}, std::nullopt), false},
  };
  for (const Case& k : cases) EXPECT_EQ(jobSetsDiffer(k.previous, k.next), k.refresh) << k.name;
}

TEST(JobCards, KeysLoadsAndVisibility) {
  TakePeek tp;
  tp.uid = "tk_1";
  RenderPeek rp;
  rp.uid = "rn_1";
  // The key joins the uid with a suffix for the kind of job, so a take and a render could not
  // clash even with equal uids. An unknown job has no uid to build on and gets an empty key.
  EXPECT_EQ(jobCardKey(Job{JobTypeTake{"tk_1", tp}}), "tk_1-processing-take");
  EXPECT_EQ(jobCardKey(Job{JobTypeRender{"rn_1", "tk_1", rp}}), "rn_1-processing-render");
  EXPECT_EQ(jobCardKey(Job{JobType::unknown()}), "");

  const Instant at = Instant::fromCivil(2024, 6, 1);
  // The time given here has to come out unchanged in the load behaviour, and so does the data
  // source.
  const LoadBehaviour first = jobCardWebsocketLoad(DataSource::Cache, at);
  const auto* ws = first.as<LoadBehaviourWebsockets>();
  // as() gives null for another kind of load, so this has to stop the test before the pointer is
  // used.
  ASSERT_TRUE(ws);
  // Compares the whole value, so a change to any field that takes part in the equality fails the
  // test, including the five seconds at the end.
  EXPECT_EQ(*ws, (LoadBehaviourWebsockets{false, DataSource::Cache, at, false, std::chrono::seconds(5)}));
  const LoadBehaviour visible = jobCardEagerLoad(DataSource::Link, at);
  const auto* eager = visible.as<LoadBehaviourNetworkFirstWebsocketEager>();
  ASSERT_TRUE(eager);
  // A visible card loads again at the earliest after 30 seconds and takes nothing from the cache
  // older than 120 seconds.
  EXPECT_EQ(eager->minTimeSinceLoad, std::chrono::seconds(30));
  EXPECT_EQ(eager->maxCacheAge, std::chrono::seconds(120));
  EXPECT_EQ(eager->peekUpdatedAt, at);
  EXPECT_FALSE(eager->skipCacheSet);

  const gql::JobsFeedRequest& request = jobsPanelFeedRequest();
  EXPECT_TRUE(request.requestId().empty());
  // The request agrees with the removal rules above. Failed and cancelled jobs stay on the panel,
  // so they are asked for, while completed ones are taken off and would otherwise come back with
  // the next refresh.
  EXPECT_TRUE(request.includeProcessing() && request.includeFailed() && request.includeCancelled());
  EXPECT_FALSE(request.includeCompleted());
}
