/*
 * Checks how render statuses, render error types and render peeks are read from JSON, compared and
 * written back. Tables of JSON inputs are read and compared with values built by the factories,
 * and the written form is often matched as exact text, so member order counts too. A status of an
 * unrecognised type becomes the unknown variant but can remember its text, which equality ignores,
 * so that text is checked separately. The last test also brings statuses in through the API type
 * and expects the same variants.
 */
#include <gtest/gtest.h>

#include "app/data_models/renders/render_peek.h"
#include "gql/renders/render_peek.h"
#include "tests/app/data_models/record_checks.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::readFailure;
using testing_records::rewrite;

TEST(RenderStatus, ReadsEachWireValueAndKeepsUnknownTexts) {
  struct Case {
    const char* json;
    RenderStatus status;
    // Compared with the dump as a string, so it fixes the member order as well: the variant's own
    // members come first and status_type last, whatever order the input had.
    const char* written;
  };
  // A frame count of 12.9 is cut to 12. Optional members that were not sent are written as null,
  // and a member the variant does not have, such as message on a queued status, is dropped. An
  // unrecognised status_type is written back as it came, but an unrecognised error turns into
  // "UnknownRendererRenderError". With status_type null or absent there is no text to keep, so
  // "unknown" is written. Matching is case-sensitive: "VOD" is recognised where "Vod" is not.
  const Case cases[] = {
      {R"({"status_type":"RenderingRenderStatus","rendered_frames":12,"total_frames":48})",
       RenderStatus::rendering(12, 48),
       R"({"rendered_frames":12,"total_frames":48,"status_type":"RenderingRenderStatus"})"},
      {R"({"status_type":"RenderingRenderStatus","rendered_frames":12.9,"total_frames":0})",
       RenderStatus::rendering(12, 0),
       R"({"rendered_frames":12,"total_frames":0,"status_type":"RenderingRenderStatus"})"},
      {R"({"status_type":"FailedRenderStatus","error":"TimeoutRenderError"})",
       RenderStatus::failedStatus(RenderErrorType::timeout(), std::nullopt, std::nullopt),
       R"({"error":"TimeoutRenderError","stack_trace":null,"message":null,"status_type":"FailedRenderStatus"})"},
      {R"({"status_type":"FailedRenderStatus","error":"GpuOnFireRenderError","message":"m"})",
       RenderStatus::failedStatus(RenderErrorType::unknown(), std::nullopt, "m"),
       R"({"error":"UnknownRendererRenderError","stack_trace":null,"message":"m","status_type":"FailedRenderStatus"})"},
      {R"({"status_type":"QueuedRenderStatus","message":"kept nowhere"})", RenderStatus::queued(),
       R"({"status_type":"QueuedRenderStatus"})"},
      {R"({"status_type":"QueuedForVODPackagingRenderStatus"})", RenderStatus::queuedForVodPackaging(),
       R"({"status_type":"QueuedForVODPackagingRenderStatus"})"},
      {R"({"status_type":"VODPackagingRenderStatus"})", RenderStatus::vodPackaging(),
       R"({"status_type":"VODPackagingRenderStatus"})"},
      {R"({"status_type":"QueuedForVodPackagingRenderStatus"})", RenderStatus::unknown(),
       R"({"status_type":"QueuedForVodPackagingRenderStatus"})"},
      {R"({"status_type":"defaultrenderstatus"})", RenderStatus::unknown(), R"({"status_type":"defaultrenderstatus"})"},
      {R"({"status_type":null})", RenderStatus::unknown(), R"({"status_type":"unknown"})"},
      {R"({})", RenderStatus::unknown(), R"({"status_type":"unknown"})"},
  };
  for (const auto& c : cases) {
    const RenderStatus s = RenderStatus::fromJson(Json::parse(c.json));
    EXPECT_EQ(s, c.status) << c.json;
    // Equality does not look at the kept text, so this comparison is the one that shows
    // "QueuedForVodPackagingRenderStatus" survived the read.
    EXPECT_EQ(s.toJson().dump(), c.written) << c.json;
    expectRoundTrip(s);
  }
  // The failed status here has both optional texts set, which covers a stack trace that is
  // present; the table above has it null in both of its failed rows.
  const RenderStatus all[] = {RenderStatus::defaultStatus(),
                              RenderStatus::deleted(),
                              RenderStatus::queued(),
                              RenderStatus::queuedForRendering(),
                              RenderStatus::queuedForPackaging(),
                              RenderStatus::queuedForPreparation(),
                              RenderStatus::packaging(),
                              RenderStatus::cancelled(),
                              RenderStatus::rendering(1, 2),
                              RenderStatus::preparing(),
                              RenderStatus::queuedForVodPackaging(),
                              RenderStatus::vodPackaging(),
                              RenderStatus::queuedForStabilizing(),
                              RenderStatus::stabilizing(),
                              RenderStatus::building(),
                              RenderStatus::failedStatus(RenderErrorType::sceneBuild(), "st", "m"),
                              RenderStatus::unknown()};
  for (const auto& s : all) expectRoundTrip(s);
  // Compares each ordered pair, a value with itself included, so two variants that were mistaken
  // for one another fail with their indexes. The entries must stay distinct: adding a second equal
  // value to the list would make this loop fail.
  for (std::size_t i = 0; i < std::size(all); ++i) {
    for (std::size_t j = 0; j < std::size(all); ++j) EXPECT_EQ(all[i] == all[j], i == j) << i << " " << j;
  }
}

TEST(RenderStatus, EqualityIgnoresOnlyTheKeptText) {
  // Two unrecognised types that keep different texts, "A" and "B", are still one value: equal,
  // with the same hash, and with a toString that does not show the text. Do not use equality to
  // find out whether the received type changed.
  const auto a = RenderStatus::fromJson(Json::parse(R"({"status_type":"A"})"));
  const auto b = RenderStatus::fromJson(Json::parse(R"({"status_type":"B"})"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_EQ(a.toString(), "RenderStatus.unknown()");
  // The two sides of each pair differ in a single member, so leaving total frames, rendered frames
  // or the stack trace out of the comparison would fail on its own line.
  EXPECT_NE(RenderStatus::rendering(1, 2), RenderStatus::rendering(1, 3));
  EXPECT_NE(RenderStatus::rendering(1, 2), RenderStatus::rendering(2, 2));
  EXPECT_NE(RenderStatus::failedStatus(RenderErrorType::stale(), "x", "m"),
            RenderStatus::failedStatus(RenderErrorType::stale(), "y", "m"));
  EXPECT_EQ(RenderStatus::rendering(12, 48).toString(), "RenderStatus.rendering(renderedFrames: 12, totalFrames: 48)");
  EXPECT_EQ(RenderErrorType::artifactsMissing().toString(), "RenderErrorType.artifactsMissing()");
}

TEST(RenderStatus, FailuresAreNamed) {
  struct Case {
    const char* json;
    // The first word marks a failed read, the next is the member's key, and the reason follows the
    // colon. In "error error: missing required value" the second word is therefore the member
    // named error.
    const char* failure;
  };
  // An absent required member and one that is null give different reasons. Optional members are
  // still type-checked when present, as with stack_trace 1. A status_type that is a number fails,
  // although a null or absent one reads as the unknown status.
  const Case cases[] = {
      {R"({"status_type":"RenderingRenderStatus","rendered_frames":1})", "error total_frames: missing required value"},
      {R"({"status_type":"RenderingRenderStatus","rendered_frames":1,"total_frames":null})",
       "error total_frames: required value is null"},
      {R"({"status_type":"RenderingRenderStatus","rendered_frames":"1","total_frames":2})",
       "error rendered_frames: expected integer, got string"},
      {R"({"status_type":"FailedRenderStatus"})", "error error: missing required value"},
      {R"({"status_type":"FailedRenderStatus","error":"TimeoutRenderError","stack_trace":1})",
       "error stack_trace: expected string, got integer"},
      {R"({"status_type":5})", "error status_type: expected string, got integer"},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite<RenderStatus>(c.json), c.failure) << c.json;
}

TEST(RenderErrorType, WireTextsReadBackAsThemselves) {
  const RenderErrorType all[] = {RenderErrorType::timeout(),     RenderErrorType::stale(),
                                 RenderErrorType::preparation(), RenderErrorType::packaging(),
                                 RenderErrorType::rendering(),   RenderErrorType::artifactsMissing(),
                                 RenderErrorType::stabilizing(), RenderErrorType::batchPackagingTimeout(),
                                 RenderErrorType::sceneBuild(),  RenderErrorType::unknown()};
  for (const auto& k : all) {
    // Writes the key first and then reads that text, so the text written for unknown must itself
    // read back as unknown.
    EXPECT_EQ(RenderErrorType::renderErrorTypeFromString(RenderErrorType::renderErrorTypeToString(k)), k)
        << k.toString();
  }
  // Case matters here too, and the received text is lost: what comes out is the fixed text of the
  // unknown key.
  EXPECT_EQ(RenderErrorType::renderErrorTypeToString(RenderErrorType::renderErrorTypeFromString("timeoutrendererror")),
            "UnknownRendererRenderError");
}

TEST(RenderPeek, JsonFormAndApiConversion) {
  // thumbnail_download_url is left out and the duration has a fraction, to show how the reader
  // treats both.
  const Json json = Json::parse(R"({"id":11,"uid":"render-1","created_at":"2024-03-01T10:00:00.000Z",
    "updated_at":"2024-03-01T10:00:01.000Z","aspect_ratio_as_fraction":1.5,"render_type_key":"SplatRenderType",
    "render_duration_seconds":12.9,"status":{"status_type":"CancelledRenderStatus"},"owner_id":7})");
  const RenderPeek p = RenderPeek::fromJson(json);
  EXPECT_EQ(p.renderDurationSeconds, 12);
  EXPECT_EQ(p.renderTypeKey, "SplatRenderType");
  EXPECT_FALSE(p.thumbnailDownloadUrl);
  // The whole text must match: the absent thumbnail address is written as null, the duration 12.9
  // as 12, and the ratio 1.5 keeps its fraction.
  EXPECT_EQ(
      p.toJson().dump(),
      R"({"id":11,"uid":"render-1","created_at":"2024-03-01T10:00:00.000Z","updated_at":"2024-03-01T10:00:01.000Z",)"
      R"("thumbnail_download_url":null,"aspect_ratio_as_fraction":1.5,"render_type_key":"SplatRenderType",)"
      R"("render_duration_seconds":12,"status":{"status_type":"CancelledRenderStatus"},"owner_id":7})");
  expectRoundTrip(p);
  Json noStatus = json;
  // An empty list is refused for its type. An empty object would not be, since the status reader
  // takes {} as the unknown status.
  noStatus["status"] = Json::array();
  EXPECT_EQ(readFailure<RenderPeek>(noStatus), "RenderPeek status: expected object, got array");

  struct Case {
    Json status;
    RenderStatus expected;
  };
  // The API names the variant in __typename where the JSON form uses status_type, with the same
  // names otherwise. The doubled braces build an object with one member, not a list of two texts.
  // The failed row sends no stack_trace and expects it to be empty.
  const Case cases[] = {
      {Json{{"__typename", "DefaultRenderStatus"}}, RenderStatus::defaultStatus()},
      {Json{{"__typename", "DeletedRenderStatus"}}, RenderStatus::deleted()},
      {Json{{"__typename", "QueuedRenderStatus"}}, RenderStatus::queued()},
      {Json{{"__typename", "QueuedForRenderingRenderStatus"}}, RenderStatus::queuedForRendering()},
      {Json{{"__typename", "QueuedForPackagingRenderStatus"}}, RenderStatus::queuedForPackaging()},
      {Json{{"__typename", "QueuedForPreparationRenderStatus"}}, RenderStatus::queuedForPreparation()},
      {Json{{"__typename", "QueuedForStabilizingRenderStatus"}}, RenderStatus::queuedForStabilizing()},
      {Json{{"__typename", "StabilizingRenderStatus"}}, RenderStatus::stabilizing()},
      {Json{{"__typename", "BuildingRenderStatus"}}, RenderStatus::building()},
      {Json{{"__typename", "RenderingRenderStatus"}, {"rendered_frames", 3}, {"total_frames", 9}},
       RenderStatus::rendering(3, 9)},
      {Json{{"__typename", "PreparingRenderStatus"}}, RenderStatus::preparing()},
      {Json{{"__typename", "CancelledRenderStatus"}}, RenderStatus::cancelled()},
      {Json{{"__typename", "PackagingRenderStatus"}}, RenderStatus::packaging()},
      {Json{{"__typename", "FailedRenderStatus"}, {"error", "UnknownRendererRenderError"}, {"message", "m"}},
       RenderStatus::failedStatus(RenderErrorType::unknown(), std::nullopt, "m")},
      {Json{{"__typename", "QueuedForVODPackagingRenderStatus"}}, RenderStatus::queuedForVodPackaging()},
      {Json{{"__typename", "VODPackagingRenderStatus"}}, RenderStatus::vodPackaging()},
      {Json{{"__typename", "TeleportingRenderStatus"}}, RenderStatus::unknown()},
  };
  for (const auto& c : cases) {
    // Only the status changes from row to row. The object also carries thumbnail_download_expire,
    // a member the JSON form dumped above does not have.
    Json api = Json{{"__typename", "RenderPeek"},
                    {"id", 11},
                    {"uid", "render-1"},
                    {"created_at", "2024-03-01T10:00:00.000Z"},
                    {"updated_at", "2024-03-01T10:00:01.000Z"},
                    {"thumbnail_download_url", nullptr},
                    {"thumbnail_download_expire", nullptr},
                    {"aspect_ratio_as_fraction", 1.5},
                    {"render_type_key", "VideoRenderType"},
                    {"render_duration_seconds", nullptr},
                    {"status", c.status},
                    {"owner_id", 7}};
    // The conversion has two steps: the API object is read into its own type, and the peek is then
    // built from that.
    const RenderPeek peek = RenderPeek::fromGql(*gql::GRenderPeekData::fromJson(api));
    EXPECT_EQ(peek.status, c.expected) << c.status.dump();
    // Needed beside the equality check, which ignores the kept text. For "TeleportingRenderStatus"
    // the text must be that of a plain unknown status, so the API's type name is not carried over
    // as the JSON reader would do.
    EXPECT_EQ(peek.status.text(), c.expected.text()) << c.status.dump();
    EXPECT_FALSE(peek.thumbnailDownloadUrl);
    EXPECT_EQ(peek.ownerId, 7);
    expectRoundTrip(peek);
  }
}
