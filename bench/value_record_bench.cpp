// A page of 100 jobs (half takes, half renders, each with its peek and status) read from parsed
// JSON and written back through the declared field lists, against hand-written nlohmann code that
// fills and writes the same records; and == and hash over the page.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/data_models/jobs/job.h"
#include "app/utils/date_time_helpers.h"
#include "app/utils/json.h"

using namespace vorlane;

namespace {

// Compares two ways of converting the same job records between JSON and structs: Job::fromJson and
// Job::toJson against the hand-written handJob and handJson. The page function builds the shared
// input, and each benchmark prepares it before its timed loop, so building it is not measured. The
// hand-written readers and writers cover the same keys as the page, so a field added to the page
// and the records has to be added to them as well, or the two sides no longer do equal work. A
// last benchmark times comparison and hashing on two separately read copies of the page.
Json page() {
  Json jobs = Json::array();
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(i);
    // Odd indexes become renders and even ones takes, 50 of each. Index 3 gives render-3 with id
    // 1003 and 3 of 240 frames rendered; index 4 gives take-4 with id 2004, so the two id ranges
    // stay apart.
    if (i % 2) {
      jobs.push_back(
          {{"job_type",
            {{"render_uid", "render-" + n},
             {"take_uid", "take-" + n},
             {"render_peek",
              {{"id", 1000 + i},
               {"uid", "render-" + n},
               {"created_at", "2024-03-01T10:00:00.000Z"},
               {"updated_at", "2024-03-01T10:00:01.000Z"},
               {"thumbnail_download_url", "https://cdn.example/r" + n + ".jpg?Signature=abc"},
               {"aspect_ratio_as_fraction", 1.7777},
               {"render_type_key", "VideoRenderType"},
               {"render_duration_seconds", 12},
               {"status", {{"rendered_frames", i}, {"total_frames", 240}, {"status_type", "RenderingRenderStatus"}}},
               {"owner_id", 7}}},
             {"job_type_key", "RenderJobType"}}}});
    } else {
      // Takes carry a null thumbnail where renders carry a URL, so both outcomes of an optional
      // field are part of the measured work.
      jobs.push_back({{"job_type",
                       {{"take_uid", "take-" + n},
                        {"take_peek",
                         {{"id", 2000 + i},
                          {"uid", "take-" + n},
                          {"sequence_number", i},
                          {"created_at", "2024-03-01T10:00:00.000Z"},
                          {"updated_at", "2024-03-01T10:00:01.000Z"},
                          {"nested_updated_at", "2024-03-01T10:00:02.000Z"},
                          {"thumbnail_download_url", nullptr},
                          {"aspect_ratio_as_fraction", 0.5625},
                          {"take_type_key", "VideoARTakeType"},
                          {"take_duration_seconds", 30},
                          {"status", {{"status_type", "ProcessingTakeStatus"}}}}},
                        {"job_type_key", "TakeJobType"}}}});
    }
  }
  return jobs;
}

// What one would write by hand with nlohmann: direct lookups, no key paths in errors.
template <class T>
std::optional<T> opt(const Json& j, const char* key) {
  // One find serves both the test and the read. A missing key and an explicit null both give
  // nullopt, while a value of the wrong type still throws from get.
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  return it->get<T>();
}

// The status_type string selects the variant, and the frame counts are read just for the rendering
// one. An unrecognised type is not an error: its text is kept in the unknown status. The page's
// renders all take the first branch.
RenderStatus handRenderStatus(const Json& j) {
  const std::string type = j.at("status_type").get<std::string>();
  if (type == "RenderingRenderStatus") {
    return RenderStatus::rendering(j.at("rendered_frames").get<std::int64_t>(),
                                   j.at("total_frames").get<std::int64_t>());
  }
  if (type == "QueuedRenderStatus") return RenderStatus::queued();
  return RenderStatus::unknown().withText(type);
}
// Same scheme as handRenderStatus, but no take status handled here has further fields to read.
TakeStatus handTakeStatus(const Json& j) {
  const std::string type = j.at("status_type").get<std::string>();
  if (type == "ProcessingTakeStatus") return TakeStatus::processingStatus();
  return TakeStatus::unknown().withText(type);
}

// Any key other than RenderJobType is read as a take, so another kind of job would throw at the
// missing take_peek. Required fields use at, which throws when the key is absent; the thumbnail
// and the duration go through opt because they may be null.
Job handJob(const Json& job) {
  const Json& t = job.at("job_type");
  const std::string key = t.at("job_type_key").get<std::string>();
  if (key == "RenderJobType") {
    const Json& p = t.at("render_peek");
    // Designated initializers must follow the declaration order of the struct, so moving a line
    // here can stop the build. A field left out would compile and silently keep its default.
    RenderPeek peek{.id = p.at("id").get<std::int64_t>(),
                    .uid = p.at("uid").get<std::string>(),
                    .createdAt = DateTimeHelpers::parse(p.at("created_at").get<std::string>()),
                    .updatedAt = DateTimeHelpers::parse(p.at("updated_at").get<std::string>()),
                    .thumbnailDownloadUrl = opt<std::string>(p, "thumbnail_download_url"),
                    .aspectRatioAsFraction = p.at("aspect_ratio_as_fraction").get<double>(),
                    .renderTypeKey = p.at("render_type_key").get<std::string>(),
                    .renderDurationSeconds = opt<std::int64_t>(p, "render_duration_seconds"),
                    .status = handRenderStatus(p.at("status")),
                    .ownerId = p.at("owner_id").get<std::int64_t>()};
    // The peek is moved into the job, so its strings are not copied a second time.
    return Job{
        JobTypeRender{t.at("render_uid").get<std::string>(), t.at("take_uid").get<std::string>(), std::move(peek)}};
  }
  const Json& p = t.at("take_peek");
  TakePeek peek{.id = p.at("id").get<std::int64_t>(),
                .uid = p.at("uid").get<std::string>(),
                .sequenceNumber = p.at("sequence_number").get<std::int64_t>(),
                .createdAt = DateTimeHelpers::parse(p.at("created_at").get<std::string>()),
                .updatedAt = DateTimeHelpers::parse(p.at("updated_at").get<std::string>()),
                .nestedUpdatedAt = DateTimeHelpers::parse(p.at("nested_updated_at").get<std::string>()),
                .thumbnailDownloadUrl = opt<std::string>(p, "thumbnail_download_url"),
                .aspectRatioAsFraction = p.at("aspect_ratio_as_fraction").get<double>(),
                .takeTypeKey = p.at("take_type_key").get<std::string>(),
                .takeDurationSeconds = opt<std::int64_t>(p, "take_duration_seconds"),
                .status = handTakeStatus(p.at("status"))};
  return Job{JobTypeTake{t.at("take_uid").get<std::string>(), std::move(peek)}};
}

// Keeps the key in the output with an explicit null instead of dropping it, as the page itself
// does for a take's thumbnail.
template <class T>
Json orNull(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// The inverse of handJob: it finds out which job type is held, builds the peek from the inside out
// and moves each finished object into its parent, which avoids deep copies of the JSON. A job of
// neither type is written with its job_type_key alone.
Json handJson(const Job& job) {
  Json t = Json::object();
  if (const auto* r = job.jobType.as<JobTypeRender>()) {
    const RenderPeek& p = r->renderPeek;
    Json status = Json::object();
    // Frame counts exist just in the rendering status; other statuses are written with their
    // status_type only.
    if (const auto* rs = p.status.as<RenderingRenderStatus>()) {
      status["rendered_frames"] = rs->renderedFrames;
      status["total_frames"] = rs->totalFrames;
    }
    status["status_type"] = std::string(p.status.text());
    Json peek = Json::object();
    peek["id"] = p.id;
    peek["uid"] = p.uid;
    peek["created_at"] = DateTimeHelpers::toIsoMillis(p.createdAt);
    peek["updated_at"] = DateTimeHelpers::toIsoMillis(p.updatedAt);
    peek["thumbnail_download_url"] = orNull(p.thumbnailDownloadUrl);
    peek["aspect_ratio_as_fraction"] = p.aspectRatioAsFraction;
    peek["render_type_key"] = p.renderTypeKey;
    peek["render_duration_seconds"] = orNull(p.renderDurationSeconds);
    peek["status"] = std::move(status);
    peek["owner_id"] = p.ownerId;
    t["render_uid"] = r->renderUid;
    t["take_uid"] = r->takeUid;
    t["render_peek"] = std::move(peek);
  } else if (const auto* k = job.jobType.as<JobTypeTake>()) {
    const TakePeek& p = k->takePeek;
    Json peek = Json::object();
    peek["id"] = p.id;
    peek["uid"] = p.uid;
    peek["sequence_number"] = p.sequenceNumber;
    peek["created_at"] = DateTimeHelpers::toIsoMillis(p.createdAt);
    peek["updated_at"] = DateTimeHelpers::toIsoMillis(p.updatedAt);
    peek["nested_updated_at"] = DateTimeHelpers::toIsoMillis(p.nestedUpdatedAt);
    peek["thumbnail_download_url"] = orNull(p.thumbnailDownloadUrl);
    peek["aspect_ratio_as_fraction"] = p.aspectRatioAsFraction;
    peek["take_type_key"] = p.takeTypeKey;
    peek["take_duration_seconds"] = orNull(p.takeDurationSeconds);
    // The doubled braces make an object with one key. A single pair around two strings would make
    // an array of two elements.
    peek["status"] = Json{{"status_type", std::string(p.status.text())}};
    t["take_uid"] = k->takeUid;
    t["take_peek"] = std::move(peek);
  }
  t["job_type_key"] = std::string(job.jobType.text());
  return Json{{"job_type", std::move(t)}};
}

// The parsed JSON is ready before the loop, so text parsing is not timed. Destroying the records
// at the end of each pass is timed, here and in the hand-written counterpart alike.
void BM_FieldListsFromJson(benchmark::State& state) {
  const Json jobs = page();
  for (auto _ : state) {
    std::vector<Job> out;
    // Reserved on both sides, so that regrowing the vector does not blur the difference between
    // the readers.
    out.reserve(jobs.size());
    for (const auto& j : jobs) out.push_back(Job::fromJson(j));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FieldListsFromJson);

void BM_HandWrittenFromJson(benchmark::State& state) {
  const Json jobs = page();
  for (auto _ : state) {
    std::vector<Job> out;
    out.reserve(jobs.size());
    for (const auto& j : jobs) out.push_back(handJob(j));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_HandWrittenFromJson);

// Reading the records happens before the loop; the timed part is building the JSON tree, without
// dumping it to text.
void BM_FieldListsToJson(benchmark::State& state) {
  std::vector<Job> jobs;
  for (const auto& j : page()) jobs.push_back(Job::fromJson(j));
  for (auto _ : state) {
    Json out = Json::array();
    for (const auto& j : jobs) out.push_back(j.toJson());
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FieldListsToJson);

// The records come from handJob, so this side uses the hand-written code in both directions.
void BM_HandWrittenToJson(benchmark::State& state) {
  std::vector<Job> jobs;
  for (const auto& j : page()) jobs.push_back(handJob(j));
  for (auto _ : state) {
    Json out = Json::array();
    for (const auto& j : jobs) out.push_back(handJson(j));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_HandWrittenToJson);

void BM_EqualityAndHash(benchmark::State& state) {
  std::vector<Job> a, b;
  for (const auto& j : page()) {
    // Each record is read twice, which gives equal values in separate objects. The comparison
    // below then finds no early difference and has to go through all 100 pairs.
    a.push_back(Job::fromJson(j));
    b.push_back(Job::fromJson(j));
  }
  for (auto _ : state) {
    bool equal = a == b;
    std::uint32_t h = 0;
    // The XOR merely folds the 100 hashes into one value that can be kept alive; it ignores order,
    // so it is no hash of the page as a sequence.
    for (const auto& j : a) h ^= j.hash();
    benchmark::DoNotOptimize(equal);
    benchmark::DoNotOptimize(h);
  }
}
BENCHMARK(BM_EqualityAndHash);

}  // namespace

// Supplies main, which runs the benchmarks registered above, or those that --benchmark_filter
// selects.
BENCHMARK_MAIN();
