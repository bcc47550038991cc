/*
 * Checks how take records and their statuses pass between JSON, the API's record type and the
 * app's own values, and which text comes back out. A TakePeek is built by two routes: fromJson
 * picks the status by status_type, while fromGql takes a record already read by GTakePeekData,
 * whose status is told by __typename. The routes differ on a status kind they do not know: the
 * first keeps its text for writing, the second logs it and leaves the text as unknown. peekJson
 * supplies a good record that the tests alter, so that a table row differs from it in one known
 * place.
 */
#include <gtest/gtest.h>

#include "app/data_models/takes/take_peek.h"
#include "app/utils/logging.h"
#include "gql/takes/take_peek.h"
#include "tests/app/data_models/record_checks.h"
#include "tests/support/log_capture.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::readFailure;
using testing_records::rewrite;

namespace {

// Several values are deliberately not in the form toJson gives: 3.0 for a whole number, an integer
// aspect ratio, a duration of 12.9 and times with six or no fraction digits. A test that reads
// this record and writes it again therefore sees the conversions, not just a copy.
Json peekJson(Json status) {
  return Json{{"id", 41},
              {"uid", "take-1"},
              {"sequence_number", 3.0},
              {"created_at", "2024-03-01T10:00:00.000Z"},
              {"updated_at", "2024-03-01T10:00:01.123456Z"},
              {"nested_updated_at", "2024-03-01T10:00:02Z"},
              {"thumbnail_download_url", "https://cdn.example/t1.png?Expires=1&Signature=abc"},
              {"aspect_ratio_as_fraction", 1},
              {"take_type_key", "VideoARTakeType"},
              {"take_duration_seconds", 12.9},
              {"status", std::move(status)}};
}

}  // namespace

TEST(TakeStatus, EveryVariantReadsAndWritesBack) {
  struct Case {
    const char* json;
    TakeStatus status;
    // Compared with dump() as text, so the order of the keys counts as well as their values. A
    // failed status has status_type last, after its three details.
    const char* written;
  };
  // Equality and written text are separate checks because a status can keep more than equality
  // looks at. ArchivedTakeStatus equals unknown() yet is written under its own name, whereas a
  // missing or null status_type becomes the text "unknown". Error kinds keep no such text:
  // DiskFullTakeError is written as UnknownTakeError. Names match by exact case, so
  // defaultTakeStatus is unknown too.
  const Case cases[] = {
      {R"({"status_type":"DefaultTakeStatus","message":"m"})", TakeStatus::defaultStatus(),
       R"({"status_type":"DefaultTakeStatus"})"},
      {R"({"status_type":"DeletedTakeStatus"})", TakeStatus::deleted(), R"({"status_type":"DeletedTakeStatus"})"},
      {R"({"status_type":"ProcessingTakeStatus"})", TakeStatus::processingStatus(),
       R"({"status_type":"ProcessingTakeStatus"})"},
      {R"({"status_type":"QueuedForProcessingTakeStatus"})", TakeStatus::queuedForProcessing(),
       R"({"status_type":"QueuedForProcessingTakeStatus"})"},
      {R"({"status_type":"PendingDeleteTakeStatus"})", TakeStatus::pendingDelete(),
       R"({"status_type":"PendingDeleteTakeStatus"})"},
      {R"({"status_type":"FailedTakeStatus","error":"StaleTakeError"})",
       TakeStatus::failedStatus(TakeErrorType::stale(), std::nullopt, std::nullopt),
       R"({"error":"StaleTakeError","stack_trace":null,"message":null,"status_type":"FailedTakeStatus"})"},
      {R"({"message":"m","stack_trace":"at x","error":"DiskFullTakeError","status_type":"FailedTakeStatus"})",
       TakeStatus::failedStatus(TakeErrorType::unknown(), "at x", "m"),
       R"({"error":"UnknownTakeError","stack_trace":"at x","message":"m","status_type":"FailedTakeStatus"})"},
      {R"({})", TakeStatus::unknown(), R"({"status_type":"unknown"})"},
      {R"({"status_type":null})", TakeStatus::unknown(), R"({"status_type":"unknown"})"},
      {R"({"status_type":"ArchivedTakeStatus"})", TakeStatus::unknown(), R"({"status_type":"ArchivedTakeStatus"})"},
      {R"({"status_type":"defaultTakeStatus"})", TakeStatus::unknown(), R"({"status_type":"defaultTakeStatus"})"},
  };
  for (const auto& c : cases) {
    const TakeStatus s = TakeStatus::fromJson(Json::parse(c.json));
    EXPECT_EQ(s, c.status) << c.json;
    EXPECT_EQ(s.toJson().dump(), c.written) << c.json;
    expectRoundTrip(s);
  }
  // The table above reads only two error names, so this loop takes each listed kind through a
  // failed status and through its string form, which must lead back to the same kind.
  for (const auto& kind :
       {TakeErrorType::timeout(), TakeErrorType::stale(), TakeErrorType::processingFailed(),
        TakeErrorType::processingUploadFailed(), TakeErrorType::renderCreation(), TakeErrorType::unknown()}) {
    expectRoundTrip(TakeStatus::failedStatus(kind, std::nullopt, "m"));
    EXPECT_EQ(TakeErrorType::takeErrorTypeFromString(TakeErrorType::takeErrorTypeToString(kind)), kind);
  }
  // An absent stack trace prints as null, and the field carries its name in the value, stackTrace,
  // not the JSON key stack_trace.
  EXPECT_EQ(TakeStatus::failedStatus(TakeErrorType::timeout(), std::nullopt, "m").toString(),
            "TakeStatus.failedStatus(error: TakeErrorType.timeout(), stackTrace: null, message: m)");
  EXPECT_EQ(TakeStatus::pendingDelete().toString(), "TakeStatus.pendingDelete()");
}

TEST(TakeStatus, FailuresAreNamed) {
  struct Case {
    const char* json;
    const char* failure;
  };
  // In "error error: ..." the second word is the JSON key that failed, as the status_type row
  // makes plain. A missing key and a null one give different messages. Being optional does not
  // excuse a wrong type: message may be left out, but an object there is refused. Likewise
  // status_type may be absent or null, but not a number.
  const Case cases[] = {
      {R"({"status_type":"FailedTakeStatus"})", "error error: missing required value"},
      {R"({"status_type":"FailedTakeStatus","error":null})", "error error: required value is null"},
      {R"({"status_type":"FailedTakeStatus","error":3})", "error error: expected string, got integer"},
      {R"({"status_type":"FailedTakeStatus","error":"StaleTakeError","message":{}})",
       "error message: expected string, got object"},
      {R"({"status_type":7})", "error status_type: expected string, got integer"},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite<TakeStatus>(c.json), c.failure) << c.json;
}

TEST(TakePeek, ReadsTruncatesAndWritesEveryKey) {
  const TakePeek p = TakePeek::fromJson(peekJson(Json{{"status_type", "ProcessingTakeStatus"}}));
  // Fractions are cut, not rounded: 12.9 seconds gives 12, not 13.
  EXPECT_EQ(p.takeDurationSeconds, 12);
  EXPECT_EQ(p.sequenceNumber, 3);
  EXPECT_EQ(p.aspectRatioAsFraction, 1.0);
  // Server times keep milliseconds only.
  EXPECT_EQ(p.updatedAt, Instant::fromCivil(2024, 3, 1, 10, 0, 1, 123000));
  const Json written = p.toJson();
  // The expected text is one line of JSON split over adjacent literals. It shows the normal forms:
  // 3.0 becomes 3, the ratio 1 becomes 1.0, .123456Z shrinks to .123Z and a time without a
  // fraction gains .000.
  EXPECT_EQ(written.dump(),
            R"({"id":41,"uid":"take-1","sequence_number":3,"created_at":"2024-03-01T10:00:00.000Z",)"
            R"("updated_at":"2024-03-01T10:00:01.123Z","nested_updated_at":"2024-03-01T10:00:02.000Z",)"
            R"("thumbnail_download_url":"https://cdn.example/t1.png?Expires=1&Signature=abc",)"
            R"("aspect_ratio_as_fraction":1.0,"take_type_key":"VideoARTakeType","take_duration_seconds":12,)"
            R"("status":{"status_type":"ProcessingTakeStatus"}})");
  expectRoundTrip(p);
  // The thumbnail URL has a Signature parameter. The JSON above keeps the URL whole, but the text
  // form must not show that part.
  EXPECT_EQ(p.toString().find("Signature"), std::string::npos) << p.toString();
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // this prefix.
  EXPECT_EQ(
      p.toString().rfind("TakePeek(id: 41, uid: take-1, sequenceNumber: 3, createdAt: 2024-03-01 10:00:00.000Z", 0),
      0u);

  // One optional key is removed and the other set to null, since both ways of having no value must
  // read as an empty optional.
  Json bare = peekJson(Json{{"status_type", "FailedTakeStatus"}, {"error", "TimeoutTakeError"}});
  bare.erase("thumbnail_download_url");
  bare["take_duration_seconds"] = nullptr;
  const TakePeek b = TakePeek::fromJson(bare);
  EXPECT_FALSE(b.thumbnailDownloadUrl);
  EXPECT_FALSE(b.takeDurationSeconds);
  EXPECT_TRUE(b.toJson()["thumbnail_download_url"].is_null());
  EXPECT_TRUE(b.toJson()["take_duration_seconds"].is_null());
  expectRoundTrip(b);

  struct Case {
    const char* key;
    Json value;
    const char* failure;
  };
  // Keys of nested records are joined with dots, so an error missing inside the status is reported
  // as status.error. The id 9.3e18 is just above the largest signed 64-bit integer, about 9.22e18,
  // and is refused instead of wrapping. A date without a time is not accepted as an instant.
  const Case cases[] = {
      {"status", "DefaultTakeStatus", "TakePeek status: expected object, got string"},
      {"status", Json{{"status_type", "FailedTakeStatus"}}, "TakePeek status.error: missing required value"},
      {"aspect_ratio_as_fraction", "1", "TakePeek aspect_ratio_as_fraction: expected number, got string"},
      {"created_at", "2024-03-01", "TakePeek created_at: Invalid date format 2024-03-01"},
      {"take_type_key", nullptr, "TakePeek take_type_key: required value is null"},
      {"id", 9.3e18, "TakePeek id: integer beyond 64 bits: 9.3e+18"},
  };
  for (const auto& c : cases) {
    Json j = peekJson(Json{{"status_type", "DefaultTakeStatus"}});
    // Only this member of a good record is replaced, so the failure can come from nothing else.
    j[c.key] = c.value;
    EXPECT_EQ(readFailure<TakePeek>(j), c.failure) << c.key;
  }
}

TEST(TakePeek, FromTheApiRecordOfEachStatusKind) {
  // Holds no status on purpose; each case adds its own to a copy.
  const Json base = Json{{"__typename", "TakePeek"},
                         {"id", 41},
                         {"uid", "take-1"},
                         {"content_version", 2},
                         {"sequence_number", 3},
                         {"created_at", "2024-03-01T10:00:00.000Z"},
                         {"updated_at", "2024-03-01T10:00:01.000Z"},
                         {"nested_updated_at", "2024-03-01T10:00:02.000Z"},
                         {"thumbnail_download_url", nullptr},
                         {"aspect_ratio_as_fraction", 0.5625},
                         {"take_type_key", "StillARTakeType"},
                         {"take_duration_seconds", nullptr}};
  struct Case {
    Json status;
    TakeStatus expected;
  };
  const Case cases[] = {
      {Json{{"__typename", "DefaultTakeStatus"}, {"message", "ok"}}, TakeStatus::defaultStatus()},
      {Json{{"__typename", "DeletedTakeStatus"}}, TakeStatus::deleted()},
      {Json{{"__typename", "FailedTakeStatus"},
            {"error", "ProcessingFailedTakeError"},
            {"stack_trace", "st"},
            {"message", "m"}},
       TakeStatus::failedStatus(TakeErrorType::processingFailed(), "st", "m")},
      {Json{{"__typename", "ProcessingTakeStatus"}}, TakeStatus::processingStatus()},
      {Json{{"__typename", "QueuedForProcessingTakeStatus"}}, TakeStatus::queuedForProcessing()},
      {Json{{"__typename", "PendingDeleteTakeStatus"}}, TakeStatus::pendingDelete()},
  };
  // Must exist before the conversions below, as it gathers what the take_status logger reports at
  // severe level while they run.
  const test::LogCapture severe(
      {.logger = "take_status", .form = test::LogCapture::Form::message, .from = LogLevel::Severe});
  for (const auto& c : cases) {
    Json j = base;
    j["status"] = c.status;
    const TakePeek p = TakePeek::fromGql(*gql::GTakePeekData::fromJson(j));
    EXPECT_EQ(p.status, c.expected) << c.status.dump();
    // Built from the API, each status carries its own wire text.
    EXPECT_EQ(p.status.toJson()["status_type"], c.expected.text()) << c.status.dump();
    EXPECT_EQ(p.id, 41);
    EXPECT_FALSE(p.thumbnailDownloadUrl);
    EXPECT_EQ(p.takeTypeKey, "StillARTakeType");
    expectRoundTrip(p);
  }
  // Checked before the unknown kind is converted, so that the single message expected later can
  // only come from that one.
  EXPECT_TRUE(severe.empty());
  Json unknownKind = base;
  unknownKind["status"] = Json{{"__typename", "ArchivedTakeStatus"}};
  const TakePeek p = TakePeek::fromGql(*gql::GTakePeekData::fromJson(unknownKind));
  EXPECT_EQ(p.status, TakeStatus::unknown());
  // Unlike fromJson, this route does not keep the name ArchivedTakeStatus in the value; it
  // survives only in the log message.
  EXPECT_EQ(p.status.text(), "unknown");
  // An ASSERT, because the next lines index severe[0] and must not run when nothing was logged.
  ASSERT_EQ(severe.size(), 1u);
  EXPECT_EQ(severe[0].rfind("Unknown take status: ", 0), 0u);
  EXPECT_NE(severe[0].find("ArchivedTakeStatus"), std::string::npos) << severe[0];
}

TEST(TakeStatus, FailedApiRecordsKeepTheirErrorKind) {
  struct Case {
    const char* error;
    TakeErrorType kind;
    const char* written;
  };
  // The last two rows show the fallback: a new name and a known name in the wrong case both become
  // unknown(), and are then written as UnknownTakeError, not as they came.
  const Case cases[] = {
      {"TimeoutTakeError", TakeErrorType::timeout(), "TimeoutTakeError"},
      {"StaleTakeError", TakeErrorType::stale(), "StaleTakeError"},
      {"ProcessingFailedTakeError", TakeErrorType::processingFailed(), "ProcessingFailedTakeError"},
      {"ProcessingUploadFailedTakeError", TakeErrorType::processingUploadFailed(), "ProcessingUploadFailedTakeError"},
      {"RenderCreationTakeError", TakeErrorType::renderCreation(), "RenderCreationTakeError"},
      {"UnknownTakeError", TakeErrorType::unknown(), "UnknownTakeError"},
      {"DiskFullTakeError", TakeErrorType::unknown(), "UnknownTakeError"},
      {"timeoutTakeError", TakeErrorType::unknown(), "UnknownTakeError"},
  };
  for (const auto& c : cases) {
    Json j = peekJson(
        Json{{"__typename", "FailedTakeStatus"}, {"message", nullptr}, {"error", c.error}, {"stack_trace", nullptr}});
    // These changes give peekJson's record the members of an API record and replace its reals 3.0
    // and 12.9 with integers.
    j["__typename"] = "TakePeek";
    j["content_version"] = 1;
    j["sequence_number"] = 3;
    j["take_duration_seconds"] = 12;
    const TakePeek p = TakePeek::fromGql(*gql::GTakePeekData::fromJson(j));
    EXPECT_EQ(p.status, TakeStatus::failedStatus(c.kind, std::nullopt, std::nullopt)) << c.error;
    const Json written = p.status.toJson();
    EXPECT_EQ(written.dump(), std::string(R"({"error":")") + c.written +
                                  R"(","stack_trace":null,"message":null,"status_type":"FailedTakeStatus"})")
        << c.error;
    expectRoundTrip(p);
  }
}
