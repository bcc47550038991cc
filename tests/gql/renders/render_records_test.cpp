// Render status, type and artifact records in every place that holds them; the render peek,
// base and saturated fragments, the feed query and the render mutations.

#include <gtest/gtest.h>

#include <functional>

#include "gql/jobs/get_jobs_feed.h"
#include "gql/jobs/get_processing_jobs.h"
#include "gql/renders/cancel_render.h"
#include "gql/renders/create_still_render.h"
#include "gql/renders/create_video_render.h"
#include "gql/renders/delete_render.h"
#include "gql/renders/get_render_feed_peek.h"
#include "gql/renders/render_base.h"
#include "gql/renders/render_base_saturated.h"
#include "gql/renders/renderer_settings.h"
#include "gql/renders/retry_render.h"
#include "tests/support/gql_records.h"

namespace vorlane::gql {
namespace {
using namespace testing_support;

// The kind the application takes from a status, by interface and never by type name.
std::string statusKind(const RecordData& s) {
// Tests for the interface G##T and returns the name without the G. The pointer form of
// dynamic_cast yields null on a mismatch where the reference form would throw, so the checks can
// run one after another down to "unknown".
#define VORLANE_KIND(T) \
  if (dynamic_cast<const G##T*>(&s)) return #T;
  VORLANE_KIND(DefaultRenderStatus)
  VORLANE_KIND(DeletedRenderStatus)
  VORLANE_KIND(QueuedRenderStatus)
  VORLANE_KIND(QueuedForRenderingRenderStatus)
  VORLANE_KIND(QueuedForPackagingRenderStatus)
  VORLANE_KIND(QueuedForPreparationRenderStatus)
  VORLANE_KIND(QueuedForStabilizingRenderStatus)
  VORLANE_KIND(StabilizingRenderStatus)
  VORLANE_KIND(BuildingRenderStatus)
  VORLANE_KIND(RenderingRenderStatus)
  VORLANE_KIND(PreparingRenderStatus)
  VORLANE_KIND(CancelledRenderStatus)
  VORLANE_KIND(PackagingRenderStatus)
  VORLANE_KIND(FailedRenderStatus)
  VORLANE_KIND(QueuedForVODPackagingRenderStatus)
  VORLANE_KIND(VODPackagingRenderStatus)
#undef VORLANE_KIND
  return "unknown";
}

// Takes the JSON by value and returns the changed copy. An existing key is overwritten and a
// missing one is added, so it serves both to alter and to extend a sample.
Json with(Json j, const char* key, Json value) {
  j[key] = std::move(value);
  return j;
}

// All eleven fields of a render peek, required and optional, without a __typename. The keys stand
// in another order than the one records write, so a test on written keys cannot pass just by
// echoing the input.
Json peekJson(Json status) {
  return Json{{"owner_id", 7},
              {"status", std::move(status)},
              {"render_duration_seconds", 42},
              {"render_type_key", "StillRenderType"},
              {"aspect_ratio_as_fraction", 1.5},
              {"thumbnail_download_expire", "2024-03-01T11:00:00.000Z"},
              {"thumbnail_download_url", "https://cdn.example/r1.png"},
              {"updated_at", "2024-03-01T10:00:01.000Z"},
              {"created_at", "2024-03-01T10:00:00.000Z"},
              {"uid", "render-1"},
              {"id", 11}};
}

// Serves both the base and the saturated record. It has no artifacts key, which the saturated
// record accepts; tests that need artifacts add them through with().
Json baseJson(Json status, Json renderType = Json{{"__typename", "StillRenderType"}, {"frame_index", 3}}) {
  return Json{{"uid", "render-1"},           {"content_version", 2},       {"render_type", renderType},
              {"status", std::move(status)}, {"created_at", "2024-03-01"}, {"updated_at", "2024-03-02"}};
}

// The keys run in the reverse of the written order, and there is no __typename, so the order and
// the type name in the output must come from the record.
Json artifactJson(Json type) {
  return Json{{"checksum", "q83vEjRWeJA="},
              {"download_expire", "2024-03-01T11:00:00.000Z"},
              {"download_url", "https://cdn.example/a.mp4"},
              {"artifact_type", std::move(type)}};
}

// A job whose type is a render job around a full peek. The whole object feeds the job readers, and
// its job_type part alone feeds the reader of the job type fragment.
Json renderJob(Json status) {
  return Json{{"uid", "job-1"},
              {"job_type",
               {{"__typename", "RenderJobType"},
                {"render_uid", "render-1"},
                {"take_uid", "take-1"},
                {"render_peek", peekJson(std::move(status))}}}};
}

using Decode = std::function<const RecordData&(const Json& status, std::shared_ptr<const RecordData>& keep)>;

// Makes a reader for one kind of holder. wrap puts the status JSON where R expects it, R parses
// the whole, and pick walks from the record to the status object inside. The test can then treat a
// status three levels deep like one at the top.
template <class R, class F>
Decode decoder(F&& pick, std::function<Json(Json)> wrap) {
  return [pick, wrap](const Json& status, std::shared_ptr<const RecordData>& keep) -> const RecordData& {
    auto r = R::fromJson(wrap(status));
    // The returned reference points into r, which would be destroyed when this function ends.
    // Handing shared ownership to the caller keeps the status alive for as long as the caller
    // holds keep.
    keep = r;
    return pick(*r);
  };
}

// Every record that holds a render status union, with the union's class prefix.
const std::vector<std::pair<std::string, Decode>>& statusHolders() {
  // Eight holders, built once on the first call. The pick lambdas spell out a reference as their
  // return type, since a plain auto return would try to copy the status and the reference handed
  // on would dangle.
  static const std::vector<std::pair<std::string, Decode>> h = {
      {"GRenderPeekData_status",
       decoder<GRenderPeekData>([](const auto& r) -> const RecordData& { return r.status(); }, peekJson)},
      {"GGetRenderFeedPeekData_getRenderPeekFeed_status",
       decoder<GGetRenderFeedPeekData>(
           [](const auto& r) -> const RecordData& { return r.getRenderPeekFeed()[0].status(); },
           [](Json s) {
             return Json{{"getRenderPeekFeed", Json::array({peekJson(s)})}};
           })},
      {"GRenderBaseData_status", decoder<GRenderBaseData>([](const auto& r) -> const RecordData& { return r.status(); },
                                                          [](Json s) { return baseJson(s); })},
      {"GRenderBaseSaturatedData_status",
       decoder<GRenderBaseSaturatedData>([](const auto& r) -> const RecordData& { return r.status(); },
                                         [](Json s) { return baseJson(s); })},
      {"GRenderJobTypeData_render_peek_status",
       decoder<GRenderJobTypeData>([](const auto& r) -> const RecordData& { return r.render_peek().status(); },
                                   [](Json s) { return renderJob(s)["job_type"]; })},
      {"GJobData_job_type__asRenderJobType_render_peek_status",
       decoder<GJobData>(
           [](const auto& r) -> const RecordData& {
             // The parameter type is deduced, so the word template is needed before as. The result
             // is a pointer that is used unchecked, which holds because renderJob names
             // RenderJobType and so selects this variant.
             return r.job_type().template as<GJobData_job_type__asRenderJobType>()->render_peek().status();
           },
           renderJob)},
      {"GGetJobsFeedData_getJobsFeed_job_type__asRenderJobType_render_peek_status",
       decoder<GGetJobsFeedData>(
           [](const auto& r) -> const RecordData& {
             return r.getJobsFeed()[0]
                 .job_type()
                 .template as<GGetJobsFeedData_getJobsFeed_job_type__asRenderJobType>()
                 ->render_peek()
                 .status();
           },
           [](Json s) {
             return Json{{"getJobsFeed", Json::array({renderJob(s)})}};
           })},
      {"GGetProcessingJobsData_getProcessingJobs_take_jobs_to_query_result_job_type__asRenderJobType_render_peek_"
       "status",
       decoder<GGetProcessingJobsData>(
           [](const auto& r) -> const RecordData& {
             // The longest path: the result object, its list, the first job, the variant, the peek
             // and then the status. The wrapping JSON must offer the same steps with at least one
             // job in the list, or index 0 has nothing to read.
             return r.getProcessingJobs()
                 .take_jobs_to_query_result()[0]
                 .job_type()
                 .template as<
                     GGetProcessingJobsData_getProcessingJobs_take_jobs_to_query_result_job_type__asRenderJobType>()
                 ->render_peek()
                 .status();
           },
           [](Json s) {
             return Json{{"getProcessingJobs",
                          {{"take_jobs_to_query_result", Json::array({renderJob(s)})}, {"render_token_balance", 5}}}};
           })},
  };
  return h;
}

TEST(RenderStatusUnion, TypeNameChoosesTheVariantInEveryPlace) {
  struct Case {
    Json status;
    const char* record;  // suffix after the union's prefix
    // The name the record reports. It can differ from the kind below: ArchivedRenderStatus is kept
    // as a name although no status interface answers to it.
    const char* typeName;
    const char* kind;
    const char* written;
  };
  // The samples mix up key order, so the written text shows that each variant has its own fixed
  // order. A null optional message is dropped, while zero counts are written. Names are matched
  // with case: failedRenderStatus falls to the fallback and loses its error, which would be kept
  // under FailedRenderStatus.
  const std::vector<Case> cases = {
      {{{"__typename", "DefaultRenderStatus"}, {"message", "done"}},
       "__asDefaultRenderStatus",
       "DefaultRenderStatus",
       "DefaultRenderStatus",
       R"({"__typename":"DefaultRenderStatus","message":"done"})"},
      {{{"message", "m"}, {"total_frames", 240}, {"rendered_frames", 12}, {"__typename", "RenderingRenderStatus"}},
       "__asRenderingRenderStatus",
       "RenderingRenderStatus",
       "RenderingRenderStatus",
       R"({"__typename":"RenderingRenderStatus","rendered_frames":12,"total_frames":240,"message":"m"})"},
      // More rendered than total, and zero totals, come as they are.
      {{{"__typename", "RenderingRenderStatus"}, {"rendered_frames", 0}, {"total_frames", 0}},
       "__asRenderingRenderStatus",
       "RenderingRenderStatus",
       "RenderingRenderStatus",
       R"({"__typename":"RenderingRenderStatus","rendered_frames":0,"total_frames":0})"},
      {{{"stack_trace", "at x"},
        {"message", "m"},
        {"error", "TimeoutRenderError"},
        {"__typename", "FailedRenderStatus"}},
       "__asFailedRenderStatus",
       "FailedRenderStatus",
       "FailedRenderStatus",
       R"({"__typename":"FailedRenderStatus","error":"TimeoutRenderError","message":"m","stack_trace":"at x"})"},
      {{{"__typename", "VODPackagingRenderStatus"}, {"message", nullptr}},
       "__asVODPackagingRenderStatus",
       "VODPackagingRenderStatus",
       "VODPackagingRenderStatus",
       R"({"__typename":"VODPackagingRenderStatus"})"},
      {{{"__typename", "BuildingRenderStatus"}},
       "__asBuildingRenderStatus",
       "BuildingRenderStatus",
       "BuildingRenderStatus",
       R"({"__typename":"BuildingRenderStatus"})"},
      // Outside the table the fallback keeps the name and nothing else; none or null takes the preset.
      {{{"__typename", "ArchivedRenderStatus"}, {"message", "x"}},
       "__base",
       "ArchivedRenderStatus",
       "unknown",
       R"({"__typename":"ArchivedRenderStatus"})"},
      {{{"__typename", "failedRenderStatus"}, {"error", "x"}},
       "__base",
       "failedRenderStatus",
       "unknown",
       R"({"__typename":"failedRenderStatus"})"},
      {{{"message", "m"}}, "__base", "RenderStatus", "unknown", R"({"__typename":"RenderStatus"})"},
      {{{"__typename", nullptr}}, "__base", "RenderStatus", "unknown", R"({"__typename":"RenderStatus"})"},
  };
  // Runs the ten samples through all eight holders, eighty reads in all, so a variant table that
  // differs in just one place is found. The prefix in the message tells which one.
  for (const auto& [prefix, decode] : statusHolders()) {
    for (const auto& c : cases) {
      // Must be declared before s and live as long, because s refers into the record that this
      // pointer owns.
      std::shared_ptr<const RecordData> keep;
      const RecordData& s = decode(c.status, keep);
      // Record names are built from the place and the variant, as in GRenderPeekData_status
      // followed by __asFailedRenderStatus. The same status therefore has a different class in
      // each holder.
      EXPECT_EQ(s.desc().name, prefix + c.record) << c.status.dump();
      // Relies on the type name being the first field and stored as a string. std::get throws if
      // either stops being true.
      EXPECT_EQ(std::get<std::string>(s.fields()[0].v), c.typeName) << prefix;
      EXPECT_EQ(statusKind(s), c.kind) << prefix;
      EXPECT_EQ(s.toJson().dump(), c.written) << prefix;
    }
  }
}

TEST(RenderStatusUnion, AFailedVariantNeedsItsErrorAndARenderingOneItsCounts) {
  // Each status lacks one required field, paired with the name the error must give. The first two
  // leave the field out and the third sends null, which has to count as missing as well.
  const std::vector<std::pair<Json, std::string>> cases = {
      {{{"__typename", "FailedRenderStatus"}, {"message", "m"}}, "error"},
      {{{"__typename", "RenderingRenderStatus"}, {"total_frames", 4}}, "rendered_frames"},
      {{{"__typename", "RenderingRenderStatus"}, {"rendered_frames", 4}, {"total_frames", nullptr}}, "total_frames"},
  };
  for (const auto& [status, field] : cases) {
    try {
      GRenderPeekData::fromJson(peekJson(status));
      // Reached only when the read did not throw, so a missing exception is reported instead of
      // passing unnoticed.
      ADD_FAILURE() << status.dump();
    } catch (const DeserializationError& e) {
      // Searches for the inner part of the message only. The full text also names the enclosing
      // records, which are not the point of this test.
      EXPECT_NE(std::string(e.what()).find("with null for non-nullable field \"" + field + "\""), std::string::npos)
          << e.what();
    }
  }
  // Both counts are present, so only the form of the number can be at fault: 1.0 is a
  // floating-point value and is not taken as the integer 1.
  EXPECT_THROW(GRenderPeekData::fromJson(
                   peekJson({{"__typename", "RenderingRenderStatus"}, {"rendered_frames", 1.0}, {"total_frames", 2}})),
               DeserializationError);
}

TEST(RenderStatusFragments, ResultRecordsKeepWhatTheyRead) {
  // No type name is sent, so the record fills in its own. The absent message stays absent: it
  // reads as an empty optional and leaves no key in the output.
  auto failed = GFailedRenderStatusData::fromJson(Json{{"error", "StaleRenderError"}});
  EXPECT_EQ(failed->G__typename(), "FailedRenderStatus");
  EXPECT_EQ(failed->toJson().dump(), R"({"__typename":"FailedRenderStatus","error":"StaleRenderError"})");
  const GFailedRenderStatus& view = *failed;
  EXPECT_FALSE(view.message().has_value());
  // The type name is read as given, never compared with the fragment name.
  auto other = GDefaultRenderStatusData::fromJson(Json{{"__typename", "QueuedRenderStatus"}});
  EXPECT_EQ(other->G__typename(), "QueuedRenderStatus");
  // The data says QueuedRenderStatus but the class was chosen by the caller, so the interface test
  // answers with the class. Here the two disagree, and code that goes by interface sees a default
  // status.
  EXPECT_EQ(statusKind(*other), "DefaultRenderStatus");
  // A union variant and the fragment's own record with equal fields are unequal and hash alike.
  auto variant =
      GRenderPeekData::fromJson(peekJson({{"__typename", "FailedRenderStatus"}, {"error", "StaleRenderError"}}));
  // Equality takes the record class into account and the hash does not. Equal hashes are therefore
  // no proof of equality between records of different classes.
  EXPECT_FALSE(variant->status() == *failed);
  EXPECT_EQ(variant->status().hash(), failed->hash());
}

TEST(RenderTypeFragments, StillRenderTypeShowsTheCommonShape) {
  auto still = GStillRenderTypeData::fromJson(Json{{"frame_index", 4}});
  EXPECT_EQ(still->G__typename(), "StillRenderType");
  EXPECT_EQ(still->frame_index(), 4);
  // A given type name wins over the preset, even one that belongs to another render type.
  EXPECT_EQ(GStillRenderTypeData::fromJson(Json{{"__typename", "VideoRenderType"}, {"frame_index", 4}})->G__typename(),
            "VideoRenderType");
  // frame_end is no field of a still render, so it is ignored and the record equals one read
  // without it.
  EXPECT_EQ(*GStillRenderTypeData::fromJson(Json{{"frame_index", 4}, {"frame_end", 9}}), *still);
  // An empty object and an explicit null must lead to the very same message.
  for (const Json& bad : {Json::object(), Json{{"frame_index", nullptr}}}) {
    try {
      GStillRenderTypeData::fromJson(bad);
      ADD_FAILURE();
    } catch (const DeserializationError& e) {
      EXPECT_STREQ(e.what(),
                   "Deserializing to 'GStillRenderTypeData' failed due to: Tried to construct class "
                   "\"GStillRenderTypeData\" with null for non-nullable field \"frame_index\".");
    }
  }
  // Values are not converted: the text "4" is not parsed to a number, and 4.5 below is not cut to
  // 4.
  EXPECT_THROW(GStillRenderTypeData::fromJson(Json{{"frame_index", "4"}}), DeserializationError);
  EXPECT_THROW(GStillRenderTypeData::fromJson(Json{{"frame_index", 4.5}}), DeserializationError);
  auto twelve = GStillRenderTypeDataBuilder().set_frame_index(12).build();
  EXPECT_EQ(twelve->toJson().dump(), R"({"__typename":"StillRenderType","frame_index":12})");
  EXPECT_EQ(*GStillRenderTypeData::fromJson(twelve->toJson()), *twelve);
  // Gives another class exactly the same field values, including the type name, so that only the
  // class is left to make the two records unequal.
  auto test = GTestRenderTypeDataBuilder().set_G__typename("StillRenderType").set_frame_index(12).build();
  EXPECT_FALSE(*test == *twelve);
  EXPECT_EQ(test->hash(), twelve->hash());
  // Replaced and built at once: the very record; touched: a new, equal one.
  GStillRenderTypeDataBuilder b;
  // Hands the builder a finished record. As long as no setter is called, build returns that same
  // object and allocates no copy.
  b.replace(twelve);
  // Compares shared pointers, that is addresses. The check on the values comes separately at the
  // end.
  EXPECT_EQ(b.build(), twelve);
  // Sets the value that is already there. Calling the setter is enough to count as a change, so
  // the next build makes a new record.
  b.set_frame_index(12);
  auto rebuilt = b.build();
  EXPECT_NE(rebuilt, twelve);
  EXPECT_EQ(*rebuilt, *twelve);
}

TEST(RenderFragmentVars, HashToTheTextHashOfTheirClassName) {
  // These variables have no fields, so the class name is all that the hash can depend on. The
  // numbers are pinned: renaming a class or changing the text hash shows up here, as would a field
  // added to one of them through the empty JSON below.
  const std::vector<std::pair<std::shared_ptr<const RecordData>, uint32_t>> cases = {
      {GStillRenderTypeVars::create(), 535605119u},
      {GThumbnailRenderTypeVars::create(), 232947789u},
      {GVideoRenderTypeVars::create(), 834926035u},
      {GTestRenderTypeVars::create(), 73314783u},
      {GRenderArtifactVars::create(), 977450792u},
      {GRendererSettingsVars::create(), 734395577u},
      {GBeautyPassRenderArtifactTypeVars::create(), 184958405u},
      {GAudioMixdownLinearPCMRenderArtifactTypeVars::create(), 11836426u},
      {GRenderPeekVars::create(), 808420796u},
      {GRenderJobTypeVars::create(), 256193068u},
      {GTakeJobTypeVars::create(), 213141449u},
      {GJobVars::create(), 927603647u},
  };
  for (const auto& [vars, hash] : cases) {
    EXPECT_EQ(vars->hash(), hash) << vars->desc().name;
    EXPECT_EQ(vars->toJson(), Json::object());
  }
  // Both write an empty object, yet they are unequal because their classes differ.
  EXPECT_FALSE(*GStillRenderTypeVars::create() == *GTestRenderTypeVars::create());
}

TEST(RenderTypeUnion, FrameFieldsPerKindAndTheFallback) {
  // Each entry holds the render type JSON, the expected variant suffix and the written text. The
  // video sample sends frame_end first and must write frame_start first. Frame 0 is a real value
  // and has to be kept, and the fallback drops it together with its key.
  const std::vector<std::tuple<Json, const char*, const char*>> cases = {
      {{{"__typename", "VideoRenderType"}, {"frame_end", 9}, {"frame_start", 1}},
       "__asVideoRenderType",
       R"({"__typename":"VideoRenderType","frame_start":1,"frame_end":9})"},
      {{{"__typename", "ThumbnailRenderType"}, {"frame_index", 0}},
       "__asThumbnailRenderType",
       R"({"__typename":"ThumbnailRenderType","frame_index":0})"},
      // Splat renders have no variant of their own.
      {{{"__typename", "SplatRenderType"}, {"frame_index", 0}}, "__base", R"({"__typename":"SplatRenderType"})"},
      {Json::object(), "__base", R"({"__typename":"RenderType"})"},
  };
  for (const auto& [type, record, written] : cases) {
    // The same render type goes through the base and the saturated record. They have separate
    // variant classes, so the suffix must match under both prefixes.
    auto base = GRenderBaseData::fromJson(baseJson({{"__typename", "QueuedRenderStatus"}}, type));
    EXPECT_EQ(base->render_type().desc().name, std::string("GRenderBaseData_render_type") + record);
    EXPECT_EQ(base->render_type().toJson().dump(), written);
    auto saturated = GRenderBaseSaturatedData::fromJson(baseJson({{"__typename", "QueuedRenderStatus"}}, type));
    EXPECT_EQ(saturated->render_type().desc().name, std::string("GRenderBaseSaturatedData_render_type") + record);
  }
  auto video = GRenderBaseData::fromJson(
      baseJson(Json::object(), {{"__typename", "VideoRenderType"}, {"frame_start", 1}, {"frame_end", 9}}));
  // Asks the union for an interface, in the way statusKind does for statuses. The empty status
  // object in this sample simply becomes the fallback variant.
  const auto* v = dynamic_cast<const GVideoRenderType*>(&video->render_type());
  // Ends the test on null, since the next line reads through the pointer.
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->frame_end(), 9);
  // A video type without frame_end fails the read of the whole render. It does not fall back to
  // the base variant, which is meant for names outside the table.
  EXPECT_THROW(
      GRenderBaseData::fromJson(baseJson(Json::object(), {{"__typename", "VideoRenderType"}, {"frame_start", 1}})),
      DeserializationError);
}

TEST(RenderArtifactUnion, EveryKindHasItsVariantAndInterface) {
  // The same seventeen kinds as in the artifact document, without their suffix. A kind missing
  // from either of the two variant tables would read as __base, and the name checks below would
  // fail.
  const std::vector<std::string> kinds = {
      "BeautyPass",         "BeautyPassOptimized",  "BeautyPass1K", "BlendZip",        "Video",
      "ProresVideo",        "StabilizedVideo",      "Thumbnail",    "HlsHq",           "Hls720pNoAudio",
      "HlsMaster",          "BeautyPass512",        "BlendZst",     "StabilizedHlsHq", "MultilayerExrFramesZip",
      "MultilayerExrFrame", "AudioMixdownLinearPCM"};
  for (const auto& k : kinds) {
    const std::string name = k + "RenderArtifactType";
    auto a = GRenderArtifactData::fromJson(artifactJson({{"__typename", name}, {"message", "m"}}));
    EXPECT_EQ(a->artifact_type().desc().name, "GRenderArtifactData_artifact_type__as" + name);
    // baseJson has no artifacts, so with() adds a list of one to a fresh copy for each kind.
    auto s = GRenderBaseSaturatedData::fromJson(with(baseJson({{"__typename", "DefaultRenderStatus"}}), "artifacts",
                                                     Json::array({artifactJson({{"__typename", name}})})));
    const auto& item = s->artifacts()[0];
    EXPECT_EQ(item.artifact_type().desc().name, "GRenderBaseSaturatedData_artifacts_artifact_type__as" + name);
    // The saturated item is a render artifact too, and its kind answers to the same interface.
    const GRenderArtifact& asArtifact = item;
    EXPECT_EQ(asArtifact.download_url(), "https://cdn.example/a.mp4");
    // The interface returns the kind as another interface, so it is cast back to the record base
    // to reach desc(). The reference cast throws if the object is no record. The name shows that
    // it is still the saturated variant and not a copy turned into the plain fragment's class.
    EXPECT_EQ(dynamic_cast<const RecordData&>(asArtifact.artifact_type()).desc().name,
              "GRenderBaseSaturatedData_artifacts_artifact_type__as" + name);
  }
  auto hls = GRenderArtifactData::fromJson(artifactJson({{"__typename", "HlsMasterRenderArtifactType"}}));
  // Two kinds with similar names must not answer for one another: the master playlist is found by
  // its own interface, and the check below rejects the HlsHq one.
  EXPECT_NE(dynamic_cast<const GHlsMasterRenderArtifactType*>(&hls->artifact_type()), nullptr);
  EXPECT_EQ(dynamic_cast<const GHlsHqRenderArtifactType*>(&hls->artifact_type()), nullptr);
  EXPECT_EQ(hls->toJson().dump(),
            R"({"__typename":"RenderArtifact","artifact_type":{"__typename":"HlsMasterRenderArtifactType"},)"
            R"("download_url":"https://cdn.example/a.mp4","download_expire":"2024-03-01T11:00:00.000Z",)"
            R"("checksum":"q83vEjRWeJA="})");
  // One name outside the table and one object with no name at all. Both must give the fallback
  // variant, which keeps the unknown name or takes the preset RenderArtifactType.
  for (const Json& t : {Json{{"__typename", "BeautyPass256RenderArtifactType"}, {"message", "m"}}, Json::object()}) {
    auto a = GRenderArtifactData::fromJson(artifactJson(t));
    // as<> gives null when the union holds another variant, so the pointer is checked before it is
    // read.
    const auto* base = a->artifact_type().as<GRenderArtifactData_artifact_type__base>();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->G__typename(), t.contains("__typename") ? "BeautyPass256RenderArtifactType" : "RenderArtifactType");
    // Sharing the beginning of a known name is not enough: BeautyPass256 does not count as
    // BeautyPass.
    EXPECT_EQ(dynamic_cast<const GBeautyPassRenderArtifactType*>(&a->artifact_type()), nullptr);
  }
  // The expiry is kept as sent: any text reads.
  auto odd = GRenderArtifactData::fromJson(with(artifactJson(Json::object()), "download_expire", ""));
  EXPECT_EQ(odd->download_expire(), "");
  for (const char* key : {"artifact_type", "download_url", "download_expire", "checksum"}) {
    // A fresh copy for each key, so exactly one required field is missing at a time and the error
    // can be tied to it.
    Json j = artifactJson({{"__typename", "VideoRenderArtifactType"}});
    j.erase(key);
    try {
      GRenderArtifactData::fromJson(j);
      ADD_FAILURE() << key;
    } catch (const DeserializationError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("non-nullable field \"") + key + "\""), std::string::npos)
          << e.what();
    }
  }
}

TEST(RendererSettingsFragment, HoldsTheServersTexts) {
  // An empty string satisfies a required field. Only a missing or null one would count as absent,
  // as the read without the file format shows.
  auto s = GRendererSettingsData::fromJson(Json{{"render_resolution", "R"}, {"render_frame_file_format", ""}});
  EXPECT_EQ(s->G__typename(), "RendererSettings");
  EXPECT_EQ(s->render_frame_file_format(), "");
  EXPECT_THROW(GRendererSettingsData::fromJson(Json{{"render_resolution", "R"}}), DeserializationError);
  // The number 720 is refused and not turned into the text "720".
  EXPECT_THROW(GRendererSettingsData::fromJson(Json{{"render_resolution", 720}, {"render_frame_file_format", "F"}}),
               DeserializationError);
  auto ab = GRendererSettingsData::fromJson(Json{{"render_resolution", "A"}, {"render_frame_file_format", "B"}});
  auto ba = GRendererSettingsData::fromJson(Json{{"render_resolution", "B"}, {"render_frame_file_format", "A"}});
  // The two records hold the same two texts in swapped fields, so a comparison that ignored which
  // field a text belongs to would wrongly find them equal.
  EXPECT_FALSE(*ab == *ba);
  EXPECT_EQ(*ab, *GRendererSettingsData::fromJson(ab->toJson()));
}

TEST(RenderPeekFragment, RequiredKeysFirstThenTheOptionalOnes) {
  auto peek = GRenderPeekData::fromJson(peekJson({{"__typename", "DefaultRenderStatus"}}));
  // The first nine keys are the type name and the required fields; the three optional ones follow.
  // The input lists the optional fields among the others, so this grouping comes from the record.
  EXPECT_EQ(keysOf(peek->toJson()),
            (std::vector<std::string>{"__typename", "id", "uid", "created_at", "updated_at", "aspect_ratio_as_fraction",
                                      "render_type_key", "status", "owner_id", "thumbnail_download_url",
                                      "thumbnail_download_expire", "render_duration_seconds"}));
  EXPECT_EQ(peek->G__typename(), "RenderPeek");
  Json sparse = peekJson(Json::object());
  // One optional field is sent as null and another is left out. The null one must read as empty
  // and vanish from the output, so the two forms of absence cannot be told apart later.
  sparse["thumbnail_download_url"] = nullptr;
  sparse.erase("render_duration_seconds");
  auto p = GRenderPeekData::fromJson(sparse);
  EXPECT_FALSE(p->thumbnail_download_url().has_value());
  EXPECT_FALSE(p->toJson().contains("thumbnail_download_url"));
  Json noIds = peekJson(Json::object());
  noIds.erase("id");
  noIds.erase("owner_id");
  try {
    GRenderPeekData::fromJson(noIds);
    ADD_FAILURE();
  } catch (const DeserializationError& e) {
    // Both id and owner_id are missing, but the error names id. Required fields are checked in
    // their declared order and the first gap ends the read.
    EXPECT_NE(std::string(e.what()).find("\"GRenderPeekData\" with null for non-nullable field \"id\""),
              std::string::npos);
  }
  // The feed item carries the same fields and is a render peek, but not an equal record.
  auto feed = GGetRenderFeedPeekData::fromJson(Json{{"getRenderPeekFeed", Json::array({peekJson(Json::object())})}});
  const GRenderPeek& item = feed->getRenderPeekFeed()[0];
  EXPECT_EQ(item.owner_id(), 7);
  // The fields have the same values, but the feed item has a class of its own, and equality
  // includes the class. Code that must compare across the two has to go by the fields of the
  // shared interface.
  EXPECT_FALSE(feed->getRenderPeekFeed()[0] == *GRenderPeekData::fromJson(peekJson(Json::object())));
  // A feed response without the list reads as an empty page and does not throw, unlike the
  // mutation roots further down.
  EXPECT_EQ(GGetRenderFeedPeekData::fromJson(Json::object())->getRenderPeekFeed().size(), 0u);
}

TEST(RenderFeedQuery, VariablesAndRequestGoldens) {
  auto req = GGetRenderFeedPeekReq::create([](GGetRenderFeedPeekReqBuilder& b) {
    // limit is set before skip, and ordering before the composable uid, while the expected text
    // has them the other way round. The written order belongs to the record and not to the order
    // of the calls.
    b.vars().set_limit(20).set_skip(40);
    b.vars().feed_filter_in().set_ordering(GOrdering::valueOf("descending")).set_composable_uid("scene-1");
    b.set_fetchPolicy(FetchPolicy::valueOf("NetworkOnly"));
  });
  EXPECT_EQ(req->vars().toJson().dump(),
            R"({"feed_filter_in":{"composable_uid":"scene-1","ordering":"descending"},"skip":40,"limit":20})");
  EXPECT_EQ(req->operation().operationName, "GetRenderFeedPeek");
  EXPECT_TRUE(req->executeOnListen());
  EXPECT_FALSE(req->requestId().has_value());
  // The filter object is written even when nothing was set in it, whereas the unset skip and limit
  // leave no key.
  EXPECT_EQ(GGetRenderFeedPeekVars::create()->toJson().dump(), R"({"feed_filter_in":{}})");
}

TEST(RenderMutations, RootPresetsAndVariables) {
  struct Case {
    // The readers return pointers to five different classes. Going through a pointer to the common
    // base lets one table and one loop handle them all.
    std::function<std::shared_ptr<const RecordData>(const Json&)> read;
    const char* rootKey;
    const char* preset;
  };
  // The preset is the type name filled in when the response has none. Only retryRender gives
  // RenderBase; the other four give Render.
  const std::vector<Case> cases = {
      {[](const Json& j) { return GCancelRenderData::fromJson(j); }, "cancelRender", "Render"},
      {[](const Json& j) { return GDeleteRenderData::fromJson(j); }, "deleteRender", "Render"},
      {[](const Json& j) { return GRetryRenderData::fromJson(j); }, "retryRender", "RenderBase"},
      {[](const Json& j) { return GCreateStillRenderData::fromJson(j); }, "createStillRender", "Render"},
      {[](const Json& j) { return GCreateVideoRenderData::fromJson(j); }, "createVideoRender", "Render"},
  };
  for (const auto& c : cases) {
    auto data = c.read(Json{{c.rootKey, {{"uid", "r1"}}}});
    // For cancelRender the pieces join to
    // {"__typename":"Mutation","cancelRender":{"__typename":"Render","uid":"r1"}}. Neither type
    // name was in the input, so both come from the presets.
    EXPECT_EQ(data->toJson().dump(), std::string(R"({"__typename":"Mutation",")") + c.rootKey + R"(":{"__typename":")" +
                                         c.preset + R"(","uid":"r1"}})");
    // The root field is required for each mutation: an empty response is an error and not an empty
    // result.
    EXPECT_THROW(c.read(Json::object()), DeserializationError) << c.rootKey;
  }
  auto cancel = GCancelRenderReqBuilder().update([](auto& b) { b.vars().set_uid("r1"); }).build();
  EXPECT_EQ(cancel->vars().toJson().dump(), R"({"uid":"r1"})");
  EXPECT_EQ(cancel->operation().operationName, "CancelRender");
  // The uid is missing from the variables, which are built inside the request. The failure
  // therefore surfaces as a nested field error when the request itself is built, before anything
  // could be sent.
  EXPECT_THROW(GCancelRenderReqBuilder().build(), NestedFieldError);
}

}  // namespace
}  // namespace vorlane::gql
