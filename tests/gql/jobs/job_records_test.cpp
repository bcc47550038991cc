// Job records in every place a job selection stands, and the two job queries.

#include <gtest/gtest.h>

#include <functional>

#include "gql/jobs/get_jobs_feed.h"
#include "gql/jobs/get_processing_jobs.h"
#include "tests/gql/takes/take_json.h"

namespace vorlane::gql {
namespace {

// The peek itself has no __typename, while its status carries one to select the variant. Each call
// returns a new value, so a test may alter its copy.
Json renderPeek() {
  return Json{{"id", 11},
              {"uid", "render-1"},
              {"created_at", "2024-03-01T10:00:00.000Z"},
              {"updated_at", "2024-03-01T10:00:01.000Z"},
              {"aspect_ratio_as_fraction", 1.5},
              {"render_type_key", "VideoRenderType"},
              {"status", {{"__typename", "RenderingRenderStatus"}, {"rendered_frames", 3}, {"total_frames", 9}}},
              {"owner_id", 7}};
}

Json renderJobType() {
  return Json{{"__typename", "RenderJobType"},
              {"render_uid", "render-1"},
              {"take_uid", "take-1"},
              {"render_peek", renderPeek()}};
}

// Pairs with renderJobType: both share take_uid and differ in __typename and in the peek they
// hold.
Json takeJobType() {
  return Json{{"__typename", "TakeJobType"}, {"take_uid", "take-1"}, {"take_peek", test::fullPeek()}};
}

// The application's job type, told by interface, render first.
std::string jobKind(const RecordData& jobType) {
  // Asks for the fragment interface and not for a concrete class, so the same code serves the
  // generated class of each place. A base variant implements neither interface and ends as
  // unknown.
  if (auto* r = dynamic_cast<const GRenderJobType*>(&jobType)) {
    // The reference cast throws std::bad_cast if the peek does not implement GRenderPeek, so a
    // class generated without that interface fails the test.
    const GRenderPeek& peek = dynamic_cast<const GRenderPeek&>(r->render_peek());
    return "RenderJobType:" + peek.uid();
  }
  if (auto* t = dynamic_cast<const GTakeJobType*>(&jobType)) return "TakeJobType:" + t->take_uid();
  return "unknown";
}

using Decode = std::function<const RecordData&(const Json& job, std::shared_ptr<const RecordData>& keep)>;

// Every place of a job selection: the job record's class and how to reach its job type.
const std::vector<std::pair<std::string, Decode>>& places() {
  // Each entry pairs the job record's class name, later used as a prefix, with a function that
  // wraps the job in the JSON its query expects and walks down to the job type.
  static const std::vector<std::pair<std::string, Decode>> p = {
      {"GJobData",
       [](const Json& job, std::shared_ptr<const RecordData>& keep) -> const RecordData& {
         auto r = GJobData::fromJson(job);
         // The returned reference points into the record, so ownership is handed to the caller
         // through keep. Without it the record would be destroyed on return and the reference
         // would dangle.
         keep = r;
         return r->job_type();
       }},
      {"GGetJobsFeedData_getJobsFeed",
       [](const Json& job, std::shared_ptr<const RecordData>& keep) -> const RecordData& {
         // The feed holds a list, so the job is wrapped in an array of one and read back at index
         // 0.
         auto r = GGetJobsFeedData::fromJson(Json{{"getJobsFeed", Json::array({job})}});
         keep = r;
         return r->getJobsFeed()[0].job_type();
       }},
      {"GGetProcessingJobsData_getProcessingJobs_processing_jobs",
       [](const Json& job, std::shared_ptr<const RecordData>& keep) -> const RecordData& {
         // render_token_balance is there only because the result cannot be built without it.
         auto r = GGetProcessingJobsData::fromJson(
             Json{{"getProcessingJobs", {{"processing_jobs", Json::array({job})}, {"render_token_balance", 1}}}});
         keep = r;
         return r->getProcessingJobs().processing_jobs()[0].job_type();
       }},
      {"GGetProcessingJobsData_getProcessingJobs_take_jobs_to_query_result",
       [](const Json& job, std::shared_ptr<const RecordData>& keep) -> const RecordData& {
         // The same selection under the other list of the response, which has generated classes of
         // its own.
         auto r = GGetProcessingJobsData::fromJson(Json{
             {"getProcessingJobs", {{"take_jobs_to_query_result", Json::array({job})}, {"render_token_balance", 1}}}});
         keep = r;
         return r->getProcessingJobs().take_jobs_to_query_result()[0].job_type();
       }},
  };
  return p;
}

TEST(JobTypeUnion, TypeNameChoosesTheVariantInEveryPlace) {
  // Each case gives the JSON, the suffix of the expected class, the expected type name and the
  // answer of jobKind. Type names match by exact case, so renderJobType falls to the base variant.
  // With __typename absent the base variant reports JobType.
  const std::vector<std::tuple<Json, const char*, const char*, const char*>> cases = {
      {renderJobType(), "_job_type__asRenderJobType", "RenderJobType", "RenderJobType:render-1"},
      {takeJobType(), "_job_type__asTakeJobType", "TakeJobType", "TakeJobType:take-1"},
      {Json{{"__typename", "SplatJobType"}, {"take_uid", "x"}}, "_job_type__base", "SplatJobType", "unknown"},
      {Json{{"__typename", "renderJobType"}}, "_job_type__base", "renderJobType", "unknown"},
      {Json{{"take_uid", "x"}}, "_job_type__base", "JobType", "unknown"},
  };
  for (const auto& [prefix, decode] : places()) {
    for (const auto& [jobType, record, typeName, kind] : cases) {
      // Declared before the reference it keeps alive, and new for each case.
      std::shared_ptr<const RecordData> keep;
      const RecordData& t = decode(Json{{"uid", "job-1"}, {"job_type", jobType}}, keep);
      // For the first place and case the name is GJobData plus _job_type__asRenderJobType.
      EXPECT_EQ(t.desc().name, prefix + record);
      // The type name is the first field in each variant, and an unknown one such as SplatJobType
      // is kept as received.
      EXPECT_EQ(std::get<std::string>(t.fields()[0].v), typeName) << prefix;
      EXPECT_EQ(jobKind(t), kind) << prefix;
      // Only the fragment's own data class implements GJob; the records of the two queries hold
      // the same fields without that interface.
      EXPECT_EQ(dynamic_cast<const GJob*>(keep.get()) != nullptr, prefix == "GJobData");
    }
  }
}

TEST(JobFragment, PresetsAndKeyOrder) {
  // The input has no top-level __typename and gives job_type before uid. The output has the type
  // name filled in as Job and the keys in the record's order.
  auto job = GJobData::fromJson(Json{{"job_type", takeJobType()}, {"uid", "job-1"}});
  EXPECT_EQ(job->G__typename(), "Job");
  const Json out = job->toJson();
  EXPECT_EQ(test::keysOf(out), (std::vector<std::string>{"__typename", "uid", "job_type"}));
  EXPECT_EQ(test::keysOf(out["job_type"]), (std::vector<std::string>{"__typename", "take_uid", "take_peek"}));
  // Reads the written form back, which now includes the preset type name.
  EXPECT_EQ(*GJobData::fromJson(out), *job);
  // Access through the fragment interface must give the same values as the concrete class.
  const GJob& view = *job;
  EXPECT_EQ(view.uid(), "job-1");
  auto render = GRenderJobTypeData::fromJson(
      Json{{"render_uid", "r"}, {"take_uid", "t"}, {"render_peek", renderPeek()}, {"take_peek", test::fullPeek()}});
  EXPECT_EQ(render->G__typename(), "RenderJobType");
  EXPECT_EQ(jobKind(*render), "RenderJobType:render-1");
  // The status is reached here through the fragment's interface type, and its type name comes from
  // the JSON, not from a preset.
  const GRenderJobType_render_peek_status& status = render->render_peek().status();
  EXPECT_EQ(status.G__typename(), "RenderingRenderStatus");
}

TEST(JobTypeFragments, MissingFieldsAndNestedPeeks) {
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[] {
         // An explicit null for a required field is reported like a missing one.
         GRenderJobTypeData::fromJson(Json{{"render_uid", nullptr}, {"take_uid", "t"}, {"render_peek", renderPeek()}});
       },
       "Deserializing to 'GRenderJobTypeData' failed due to: Tried to construct class \"GRenderJobTypeData\" with null "
       "for non-nullable field \"render_uid\"."},
      {[] {
         // With no render_peek the builder still tries to build one, and the message names the
         // first field it lacks, id.
         GRenderJobTypeData::fromJson(Json{{"render_uid", "r"}, {"take_uid", "t"}});
       },
       "Deserializing to 'GRenderJobTypeData' failed due to: Tried to build class \"GRenderJobTypeData\" but nested "
       "builder for field \"render_peek\" threw: Tried to construct class \"GRenderJobTypeData_render_peek\" with null "
       "for non-nullable field \"id\"."},
      // A missing take_uid with no peek at all reports the peek.
      {[] { GTakeJobTypeData::fromJson(Json::object()); },
       "Deserializing to 'GTakeJobTypeData' failed due to: Tried to build class \"GTakeJobTypeData\" but nested "
       "builder for field \"take_peek\" threw: Tried to construct class \"GTakeJobTypeData_take_peek\" with null for "
       "non-nullable field \"id\"."},
      {[] {
         // With the peek present the missing take_uid is reported. Nested builders therefore run
         // before the record's own fields are checked, which explains the order of blame in the
         // case above.
         GTakeJobTypeData::fromJson(Json{{"take_peek", test::fullPeek()}});
       },
       "Deserializing to 'GTakeJobTypeData' failed due to: Tried to construct class \"GTakeJobTypeData\" with null for "
       "non-nullable field \"take_uid\"."},
  };
  for (const auto& [run, text] : cases) {
    try {
      run();
      // Reached only if the read succeeded; the expected text then tells which case it was.
      ADD_FAILURE() << text;
    } catch (const DeserializationError& e) {
      EXPECT_EQ(e.what(), text);
    }
  }
  // A number is not converted to text for render_uid, even though the other fields are complete.
  EXPECT_THROW(GRenderJobTypeData::fromJson(Json{{"render_uid", 5}, {"take_uid", "t"}, {"render_peek", renderPeek()}}),
               DeserializationError);
  // One bad job fails the whole page.
  Json bad = Json{{"uid", "j2"}, {"job_type", renderJobType()}};
  // Swaps only the status, so the rest of the job stays valid and the failure comes from this one
  // nested value. The good job placed before it does not save the page.
  bad["job_type"]["render_peek"]["status"] = Json{{"__typename", "FailedRenderStatus"}};
  EXPECT_THROW(GGetJobsFeedData::fromJson(
                   Json{{"getJobsFeed", Json::array({Json{{"uid", "j1"}, {"job_type", takeJobType()}}, bad})}}),
               DeserializationError);
}

TEST(ProcessingJobsQuery, ResultShapeAndItsFailures) {
  // A balance of 0 counts as present. One list is null and the other is left out, and both come
  // back as empty arrays, along with the preset type names.
  auto r = GGetProcessingJobsData::fromJson(
      Json{{"getProcessingJobs", {{"render_token_balance", 0}, {"processing_jobs", nullptr}}}});
  EXPECT_EQ(r->G__typename(), "Query");
  EXPECT_EQ(r->toJson().dump(),
            R"({"__typename":"Query","getProcessingJobs":{"__typename":"JobsQueryResponse","processing_jobs":[],)"
            R"("take_jobs_to_query_result":[],"render_token_balance":0}})");
  try {
    GGetProcessingJobsData::fromJson(Json{{"getProcessingJobs", {{"render_token_balance", nullptr}}}});
    ADD_FAILURE();
  } catch (const DeserializationError& e) {
    // Searches for the inner message instead of comparing the whole, because the enclosing levels
    // put their own prefixes before it.
    EXPECT_NE(
        std::string(e.what()).find("Tried to construct class \"GGetProcessingJobsData_getProcessingJobs\" with null "
                                   "for non-nullable field \"render_token_balance\"."),
        std::string::npos)
        << e.what();
  }
  try {
    // With the whole response object absent, an empty nested builder is tried, so the same missing
    // field is reported with one more builder level in front.
    GGetProcessingJobsData::fromJson(Json::object());
    ADD_FAILURE();
  } catch (const DeserializationError& e) {
    EXPECT_NE(
        std::string(e.what()).find("Tried to build class \"GGetProcessingJobsData\" but nested builder for field "
                                   "\"getProcessingJobs\" threw: Tried to construct class "
                                   "\"GGetProcessingJobsData_getProcessingJobs\" with null for non-nullable field "
                                   "\"render_token_balance\"."),
        std::string::npos)
        << e.what();
  }
}

TEST(JobQueries, RequestVariablesGoldens) {
  // The filter is set in the reverse of its written order, so the expected text shows the record's
  // own order.
  auto feed = GGetJobsFeedReq::create([](GGetJobsFeedReqBuilder& b) {
    b.vars()
        .feed_filter_in()
        .set_include_cancelled(true)
        .set_include_failed(true)
        .set_include_completed(false)
        .set_include_processing(true);
    // vars() gives the same builder as before, so skip and limit are added beside the filter.
    b.vars().set_skip(128).set_limit(64);
    b.set_fetchPolicy(FetchPolicy::valueOf("NetworkOnly"));
  });
  EXPECT_EQ(feed->vars().toJson().dump(),
            R"({"feed_filter_in":{"include_processing":true,"include_completed":false,"include_failed":true,)"
            R"("include_cancelled":true},"skip":128,"limit":64})");
  EXPECT_EQ(feed->operation().operationName, "GetJobsFeed");
  // Nothing is set here, yet the variables hold query_in with an empty list, since required nested
  // records and lists are built from their empty state.
  auto processing = GGetProcessingJobsReq::create();
  EXPECT_EQ(processing->vars().toJson().dump(), R"({"query_in":{"take_jobs_to_query":[]}})");
  // Defaults of an untouched request: it executes on listen, and the fetch policy stays unset.
  EXPECT_TRUE(processing->executeOnListen());
  EXPECT_FALSE(processing->fetchPolicy().has_value());
  auto jobReq = GJobReq::create([](GJobReqBuilder& b) { b.set_idFields(Json{{"uid", "job-1"}}); });
  EXPECT_EQ(jobReq->fragmentName(), "Job");
  // This request is complete and still cannot be written, so the error concerns the request type
  // and not a missing field.
  EXPECT_THROW(jobReq->toJson(), NoSerializerError);
  // idFields has no default, so a fragment request without it fails on create.
  EXPECT_THROW(GJobReq::create(), NullFieldError);
}

}  // namespace
}  // namespace vorlane::gql
