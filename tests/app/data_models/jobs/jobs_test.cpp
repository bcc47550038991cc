/*
 * Reads Job records from JSON text and from API records and compares the results with exact
 * strings, so key order counts as much as the values. The peek texts at the top are already in the
 * form the writer produces, and the two API builders hold matching values in the API's shape, with
 * __typename as the discriminator. That lets a Job built from the API be compared directly with
 * one read from JSON. A failed read is turned into an error string, so good and bad inputs share
 * one table.
 */
#include <gtest/gtest.h>

#include "app/data_models/jobs/job.h"
#include "gql/jobs/job.h"
#include "tests/app/data_models/record_checks.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::rewrite;

namespace {

// Used both as input and as expected output, so the keys must stay in written order, times need
// their milliseconds and nulls must be spelled out.
const char* kRenderPeek =
    R"({"id":11,"uid":"r1","created_at":"2024-03-01T10:00:00.000Z",)"
    R"("updated_at":"2024-03-01T10:00:01.000Z","thumbnail_download_url":null,)"
    R"("aspect_ratio_as_fraction":1.5,"render_type_key":"VideoRenderType",)"
    R"("render_duration_seconds":null,"status":{"status_type":"QueuedRenderStatus"},"owner_id":7})";
const char* kTakePeek =
    R"({"id":41,"uid":"t1","sequence_number":3,"created_at":"2024-03-01T10:00:00.000Z",)"
    R"("updated_at":"2024-03-01T10:00:01.000Z","nested_updated_at":"2024-03-01T10:00:02.000Z",)"
    R"("thumbnail_download_url":null,"aspect_ratio_as_fraction":0.5,"take_type_key":"VideoARTakeType",)"
    R"("take_duration_seconds":null,"status":{"status_type":"ProcessingTakeStatus"}})";

// The argument is pasted in as raw JSON, not quoted: "{}" gives {"job_type":{}}.
std::string job(const std::string& jobType) { return R"({"job_type":)" + jobType + "}"; }

// Must agree with kRenderPeek value by value, since a Job built from this is compared with one
// read from that text.
Json apiRenderPeek() {
  return Json{{"__typename", "RenderPeek"},
              {"id", 11},
              {"uid", "r1"},
              {"created_at", "2024-03-01T10:00:00.000Z"},
              {"updated_at", "2024-03-01T10:00:01.000Z"},
              {"thumbnail_download_url", nullptr},
              {"thumbnail_download_expire", nullptr},
              {"aspect_ratio_as_fraction", 1.5},
              {"render_type_key", "VideoRenderType"},
              {"render_duration_seconds", nullptr},
              {"status", {{"__typename", "QueuedRenderStatus"}, {"message", nullptr}}},
              {"owner_id", 7}};
}
// Carries a content_version that kTakePeek lacks; the take written from this record must still
// equal kTakePeek, so that value must not reach the output.
Json apiTakePeek() {
  return Json{{"__typename", "TakePeek"},
              {"id", 41},
              {"uid", "t1"},
              {"content_version", 2},
              {"sequence_number", 3},
              {"created_at", "2024-03-01T10:00:00.000Z"},
              {"updated_at", "2024-03-01T10:00:01.000Z"},
              {"nested_updated_at", "2024-03-01T10:00:02.000Z"},
              {"thumbnail_download_url", nullptr},
              {"aspect_ratio_as_fraction", 0.5},
              {"take_type_key", "VideoARTakeType"},
              {"take_duration_seconds", nullptr},
              {"status", {{"__typename", "ProcessingTakeStatus"}}}};
}

}  // namespace

TEST(Job, JsonCasesOfEachKind) {
  // Here the discriminator comes first, while the expected text has it last, which shows that the
  // writer uses its own order and not that of the input.
  const std::string render =
      std::string(R"({"job_type_key":"RenderJobType","render_uid":"r1","take_uid":"t1","render_peek":)") + kRenderPeek +
      "}";
  const std::string renderWritten = std::string(R"({"render_uid":"r1","take_uid":"t1","render_peek":)") + kRenderPeek +
                                    R"(,"job_type_key":"RenderJobType"})";
  const std::string take =
      std::string(R"({"take_uid":"t1","take_peek":)") + kTakePeek + R"(,"job_type_key":"TakeJobType"})";
  struct Case {
    std::string json;
    std::string written;
  };
  // An unrecognised key such as SplatJobType is written back as it was read but loses its other
  // fields, while an absent key is written as "unknown". Errors name the full path from the Job
  // down, as in job_type.render_peek.uid.
  const Case cases[] = {
      {job(render), job(renderWritten)},
      {job(take), job(take)},
      {job(R"({"job_type_key":"SplatJobType","splat_uid":"s"})"), job(R"({"job_type_key":"SplatJobType"})")},
      {job("{}"), job(R"({"job_type_key":"unknown"})")},
      // The discriminator alone chooses: take fields without it are an unknown job.
      {job(std::string(R"({"take_uid":"t1","take_peek":)") + kTakePeek + "}"), job(R"({"job_type_key":"unknown"})")},
      {job(R"({"job_type_key":7})"), "error job_type.job_type_key: expected string, got integer"},
      {R"({})", "error job_type: missing required value"},
      {R"({"job_type":[]})", "error job_type: expected object, got array"},
      {job(R"({"job_type_key":"TakeJobType","take_uid":5})"), "error job_type.take_uid: expected string, got integer"},
      {job(R"({"job_type_key":"TakeJobType","take_uid":"t1","take_peek":"p"})"),
       "error job_type.take_peek: expected object, got string"},
      {job(R"({"job_type_key":"RenderJobType","render_uid":"r1","take_uid":"t1","render_peek":{"id":1}})"),
       "error job_type.render_peek.uid: missing required value"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rewrite<Job>(c.json), c.written) << c.json;
    // rfind with position 0 matches only at the start, so rows that expect an error are skipped;
    // reading them here would throw out of the test.
    if (c.written.rfind("error", 0) != 0) expectRoundTrip(Job::fromJson(Json::parse(c.json)));
  }
  // The text of an unknown job type takes no part in equality, hash or toString, even though
  // toJson writes it back.
  const Job a = Job::fromJson(Json::parse(job(R"({"job_type_key":"A"})")));
  const Job b = Job::fromJson(Json::parse(job(R"({"job_type_key":"B"})")));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_EQ(a.toString(), "Job(jobType: JobType.unknown())");
  EXPECT_NE(Job::fromJson(Json::parse(job(render))), Job::fromJson(Json::parse(job(take))));
  EXPECT_EQ(Job::fromJson(Json::parse(job(take)))
                .toString()
                .rfind("Job(jobType: JobType.take(takeUid: t1, takePeek: TakePeek(id: 41", 0),
            0u);
}

TEST(Job, FromTheApiRecords) {
  const auto render = gql::GJobData::fromJson(Json{
      {"__typename", "Job"},
      {"uid", "job-1"},
      {"job_type",
       {{"__typename", "RenderJobType"}, {"render_uid", "r1"}, {"take_uid", "t1"}, {"render_peek", apiRenderPeek()}}}});
  const Job r = Job::fromGql(*render);
  const auto* rt = r.jobType.as<JobTypeRender>();
  // Stops the test here when the kind is wrong, because the next lines dereference the pointer.
  ASSERT_TRUE(rt);
  EXPECT_EQ(rt->renderUid, "r1");
  EXPECT_EQ(rt->takeUid, "t1");
  EXPECT_EQ(rt->renderPeek.status, RenderStatus::queued());
  EXPECT_EQ(r.jobType.text(), "RenderJobType");
  EXPECT_EQ(r, Job::fromJson(Json::parse(job(
                   std::string(R"({"job_type_key":"RenderJobType","render_uid":"r1","take_uid":"t1","render_peek":)") +
                   kRenderPeek + "}"))));

  // Only the uid varies between calls, so the equality of t1 and t2 shows that a Job does not hold
  // the API record's uid.
  const auto take = [](const char* uid) {
    return gql::GJobData::fromJson(
        Json{{"__typename", "Job"},
             {"uid", uid},
             {"job_type", {{"__typename", "TakeJobType"}, {"take_uid", "t1"}, {"take_peek", apiTakePeek()}}}});
  };
  const Job t1 = Job::fromGql(*take("job-1"));
  const Job t2 = Job::fromGql(*take("job-2"));
  EXPECT_EQ(t1, t2);
  EXPECT_EQ(t1.hash(), t2.hash());
  EXPECT_EQ(t1.jobType.text(), "TakeJobType");
  expectRoundTrip(t1);
  EXPECT_EQ(t1.toJson()["job_type"].dump(),
            std::string(R"({"take_uid":"t1","take_peek":)") + kTakePeek + R"(,"job_type_key":"TakeJobType"})");

  // Unlike the JSON reader, which keeps the text SplatJobType, the API path has only "unknown" to
  // write for a kind it does not recognise.
  const auto other = gql::GJobData::fromJson(
      Json{{"__typename", "Job"}, {"uid", "job-3"}, {"job_type", {{"__typename", "SplatJobType"}}}});
  const Job u = Job::fromGql(*other);
  EXPECT_EQ(u.jobType, JobType::unknown());
  EXPECT_EQ(u.jobType.text(), "unknown");
  EXPECT_EQ(u.toJson().dump(), R"({"job_type":{"job_type_key":"unknown"}})");

  const auto kind = [](const Job& j) {
    return j.jobType.map([](const JobTypeRender&) { return 'r'; }, [](const JobTypeTake&) { return 't'; },
                         [](const JobTypeUnknown&) { return 'u'; });
  };
  // Builds a string from three chars, one per job, so a single comparison checks that each kind
  // reached its own handler.
  EXPECT_EQ(std::string({kind(r), kind(t1), kind(u)}), "rtu");
  // The first function is the fallback: u is unknown and only a take handler is given, so the
  // result is 0.
  EXPECT_EQ(u.jobType.maybeMap([] { return 0; }, [](const JobTypeTake&) { return 1; }), 0);
}
