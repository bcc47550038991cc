/*
 * Pins how splat records are read from JSON, written back and built from the gql records. Artifact
 * type and status are each picked by a discriminator key. The tables pair an input text with the
 * expected variant and the exact text written, so key order and number format are part of what is
 * checked. Variant and text are compared apart, because two unknown values are equal even when the
 * texts they were read from differ. Failure tables pin the message a bad input gives, including
 * the path to the bad value.
 */
#include <gtest/gtest.h>

#include "app/data_models/composables/splat/splat.h"
#include "gql/composables/cancelled_splat_status.h"
#include "gql/composables/default_splat_status.h"
#include "gql/composables/failed_splat_status.h"
#include "gql/composables/generate_splat.h"
#include "gql/composables/queued_splat_status.h"
#include "gql/composables/regenerate_splat.h"
#include "gql/composables/splat.h"
#include "tests/app/data_models/record_checks.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::readFailure;
using testing_records::rewrite;

namespace {

// Builds an artifact with each key the reader needs, so a test can spoil one and know which
// failure to expect. The type comes in as whole JSON, not as a name, which lets callers pass an
// object without type_key or a bare string. One time has no fraction and the other has a single
// digit, so the writer's fixed three digits show up on both.
Json splatArtifactJson(Json type) {
  return Json{{"artifact_type", std::move(type)},
              {"download_url", "https://cdn.example/s.ply?Signature=x"},
              {"checksum", "1B2M2Y8AsgTpgAmY7PhCfg=="},
              {"created_at", "2024-03-01T10:00:00Z"},
              {"download_expire", "2024-03-02T10:00:00.5Z"}};
}

}  // namespace

// Reads each text, then checks the variant and the written text. The factory names do not follow
// the wire names: checkpointDataZst() belongs to CheckpointResultZstSplatArtifactType, so a reader
// that built the discriminator from the factory name would fail here.
TEST(SplatArtifactType, DiscriminatorsChooseTheirVariant) {
  struct Case {
    const char* json;
    SplatArtifactType type;
    const char* written;
  };
  // Matching is exact and respects case, so the row starting with a small g is unknown. An
  // unrecognised text is kept and written back as it came. An absent or null type_key has no text
  // to keep and is written as UnknownSplatArtifactType; other keys, such as x, are dropped.
  const Case cases[] = {
      {R"({"type_key":"GaussianSplatSplatArtifactType"})", SplatArtifactType::gaussianSplatArtifact(),
       R"({"type_key":"GaussianSplatSplatArtifactType"})"},
      {R"({"type_key":"ShadowPlaneSplatArtifactType"})", SplatArtifactType::shadowPlaneAsset(),
       R"({"type_key":"ShadowPlaneSplatArtifactType"})"},
      {R"({"type_key":"TrainingDataZstSplatArtifactType"})", SplatArtifactType::trainingDataZst(),
       R"({"type_key":"TrainingDataZstSplatArtifactType"})"},
      {R"({"type_key":"CheckpointResultZstSplatArtifactType"})", SplatArtifactType::checkpointDataZst(),
       R"({"type_key":"CheckpointResultZstSplatArtifactType"})"},
      // The variant's name spelt as a text is not its discriminator.
      {R"({"type_key":"CheckpointDataZstSplatArtifactType"})", SplatArtifactType::unknown(),
       R"({"type_key":"CheckpointDataZstSplatArtifactType"})"},
      {R"({"type_key":"gaussianSplatSplatArtifactType"})", SplatArtifactType::unknown(),
       R"({"type_key":"gaussianSplatSplatArtifactType"})"},
      {R"({})", SplatArtifactType::unknown(), R"({"type_key":"UnknownSplatArtifactType"})"},
      {R"({"type_key":null,"x":1})", SplatArtifactType::unknown(), R"({"type_key":"UnknownSplatArtifactType"})"},
  };
  for (const auto& c : cases) {
    const auto t = SplatArtifactType::fromJson(Json::parse(c.json));
    // For the unknown rows this passes whatever text was kept, since unknown() is equal to a value
    // read from another unrecognised text. Only the comparison of the dump below notices a lost or
    // altered discriminator.
    EXPECT_EQ(t, c.type) << c.json;
    EXPECT_EQ(t.toJson().dump(), c.written) << c.json;
    expectRoundTrip(t);
  }
  EXPECT_EQ(SplatArtifactType::checkpointDataZst().toString(), "SplatArtifactType.checkpointDataZst()");
  // Falling back to unknown is for absent, null or unrecognised text. A discriminator of another
  // JSON type is an error instead.
  EXPECT_EQ(readFailure<SplatArtifactType>(Json{{"type_key", true}}),
            "SplatArtifactType type_key: expected string, got boolean");
}

// Covers the status variants with and without fields of their own. A variant without fields writes
// its discriminator alone, so stray input keys such as error on a queued status must disappear.
TEST(SplatStatus, DiscriminatorsChooseTheirVariant) {
  // Position comes first, then rotation. The JSON rows give whole numbers, which are stored as
  // doubles and therefore written with a decimal point: [0,1,2] comes back as [0.0,1.0,2.0].
  const SplatSceneExtras extras{SplatCamera{{0.0, 1.0, 2.0}, {0.0, 0.0, 0.0, 1.0}}};
  struct Case {
    const char* json;
    SplatStatus status;
    const char* written;
  };
  // The written order is fixed and does not follow the input: status_type goes last, after
  // scene_extras or after error, message and stack_trace. Absent message and stack_trace are
  // written as null. Cancelled and reprocess-queued statuses have no variant here, so they read as
  // unknown with their text kept. Without a discriminator the text is plain "unknown", not a
  // type-like name as for artifact types.
  const Case cases[] = {
      {R"({"status_type":"DefaultSplatStatus","scene_extras":{"camera_start":{"position":[0,1,2],"rotation":[0,0,0,1]}}})",
       SplatStatus::defaultStatus(extras),
       R"({"scene_extras":{"camera_start":{"position":[0.0,1.0,2.0],"rotation":[0.0,0.0,0.0,1.0]}},"status_type":"DefaultSplatStatus"})"},
      {R"({"status_type":"QueuedSplatStatus","error":"x"})", SplatStatus::queuedStatus(),
       R"({"status_type":"QueuedSplatStatus"})"},
      {R"({"status_type":"RenderingSplatStatus"})", SplatStatus::renderingStatus(),
       R"({"status_type":"RenderingSplatStatus"})"},
      {R"({"status_type":"QueuedForTrainingDataPreparationSplatStatus"})", SplatStatus::queuedForTrainingData(),
       R"({"status_type":"QueuedForTrainingDataPreparationSplatStatus"})"},
      {R"({"status_type":"PreparingTrainingDataSplatStatus"})", SplatStatus::preparingTrainingData(),
       R"({"status_type":"PreparingTrainingDataSplatStatus"})"},
      {R"({"status_type":"QueuedForSplatGenerationSplatStatus"})", SplatStatus::queuedForSplatGeneration(),
       R"({"status_type":"QueuedForSplatGenerationSplatStatus"})"},
      {R"({"status_type":"GeneratingSplatStatus"})", SplatStatus::generatingSplat(),
       R"({"status_type":"GeneratingSplatStatus"})"},
      {R"({"status_type":"FailedSplatStatus","error":"TimeoutSplatError"})",
       SplatStatus::failedStatus("TimeoutSplatError", std::nullopt, std::nullopt),
       R"({"error":"TimeoutSplatError","message":null,"stack_trace":null,"status_type":"FailedSplatStatus"})"},
      // An error kind the service adds later is kept as it came.
      {R"({"stack_trace":"at x","message":"m","error":"DiskSplatError","status_type":"FailedSplatStatus"})",
       SplatStatus::failedStatus("DiskSplatError", "m", "at x"),
       R"({"error":"DiskSplatError","message":"m","stack_trace":"at x","status_type":"FailedSplatStatus"})"},
      {R"({"status_type":"CancelledSplatStatus"})", SplatStatus::unknown(),
       R"({"status_type":"CancelledSplatStatus"})"},
      {R"({"status_type":"ReprocessQueuedSplatStatus","error":"x"})", SplatStatus::unknown(),
       R"({"status_type":"ReprocessQueuedSplatStatus"})"},
      {R"({"status_type":"queuedSplatStatus"})", SplatStatus::unknown(), R"({"status_type":"queuedSplatStatus"})"},
      {R"({})", SplatStatus::unknown(), R"({"status_type":"unknown"})"},
  };
  for (const auto& c : cases) {
    const auto s = SplatStatus::fromJson(Json::parse(c.json));
    EXPECT_EQ(s, c.status) << c.json;
    EXPECT_EQ(s.toJson().dump(), c.written) << c.json;
    expectRoundTrip(s);
  }
  // An absent message and an empty one are different values. Storing the message as a plain string
  // with "" for absent would make these two equal.
  EXPECT_NE(SplatStatus::failedStatus("A", std::nullopt, std::nullopt),
            SplatStatus::failedStatus("A", "", std::nullopt));
  EXPECT_EQ(SplatStatus::queuedStatus().toString(), "SplatStatus.queuedStatus()");
  // The text form uses the field name stackTrace rather than the JSON key stack_trace, shows an
  // absent value as null and puts no quotes around strings.
  EXPECT_EQ(SplatStatus::failedStatus("TimeoutSplatError", std::nullopt, "t").toString(),
            "SplatStatus.failedStatus(error: TimeoutSplatError, message: null, stackTrace: t)");

  struct Failure {
    const char* json;
    const char* failure;
  };
  // A known discriminator makes its fields binding: scene_extras for the default status, error for
  // the failed one. Paths join object keys with dots and add list positions in brackets, so a
  // string as the first rotation element is reported at scene_extras.camera_start.rotation[0]. An
  // optional field may be absent, but a present value of the wrong type still fails, as message 5
  // shows.
  const Failure failures[] = {
      {R"({"status_type":"DefaultSplatStatus"})", "SplatStatus scene_extras: missing required value"},
      {R"({"status_type":"DefaultSplatStatus","scene_extras":{"camera_start":{"position":[0]}}})",
       "SplatStatus scene_extras.camera_start.rotation: missing required value"},
      {R"({"status_type":"DefaultSplatStatus","scene_extras":{"camera_start":{"position":[0],"rotation":["0"]}}})",
       "SplatStatus scene_extras.camera_start.rotation[0]: expected number, got string"},
      {R"({"status_type":"FailedSplatStatus"})", "SplatStatus error: missing required value"},
      {R"({"status_type":"FailedSplatStatus","error":"E","message":5})",
       "SplatStatus message: expected string, got integer"},
      {R"({"status_type":1})", "SplatStatus status_type: expected string, got integer"},
  };
  for (const auto& f : failures) EXPECT_EQ(readFailure<SplatStatus>(Json::parse(f.json)), f.failure) << f.json;
}

// The artifact list is optional, and "no list" must stay apart from "a list with nothing in it"
// through reading, equality and writing. The second half checks a filled list and the failure
// texts.
TEST(Splat, ArtifactsAbsentDifferFromEmptyAndFailuresNameTheKey) {
  const Splat queued = Splat::fromJson(Json::parse(R"({"uid":"s1","status":{"status_type":"QueuedSplatStatus"}})"));
  // Tests whether the optional holds a list, not whether the list is empty. The key is then
  // written as null instead of being left out.
  EXPECT_FALSE(queued.artifacts);
  EXPECT_EQ(queued.toJson().dump(), R"({"uid":"s1","status":{"status_type":"QueuedSplatStatus"},"artifacts":null})");
  // Splat::of with two arguments leaves the artifacts absent. It must equal a splat read from JSON
  // without that key.
  EXPECT_EQ(queued, Splat::of("s1", SplatStatus::queuedStatus()));
  const Splat empty =
      Splat::fromJson(Json::parse(R"({"uid":"s1","status":{"status_type":"QueuedSplatStatus"},"artifacts":[]})"));
  // Fatal on failure, because the next line dereferences the optional.
  ASSERT_TRUE(empty.artifacts);
  EXPECT_TRUE(empty.artifacts->empty());
  EXPECT_NE(empty, queued);
  EXPECT_EQ(empty.toJson().dump(), R"({"uid":"s1","status":{"status_type":"QueuedSplatStatus"},"artifacts":[]})");
  expectRoundTrip(queued);
  expectRoundTrip(empty);

  // The first artifact has a known type, the second an object without type_key, which is still a
  // valid artifact. The status carries a message although its discriminator has no variant, so
  // only the discriminator survives in text().
  Json full{{"uid", "s2"},
            {"status", {{"status_type", "CancelledSplatStatus"}, {"message", "gone"}}},
            {"artifacts", Json::array({splatArtifactJson({{"type_key", "CheckpointResultZstSplatArtifactType"}}),
                                       splatArtifactJson(Json::object())})}};
  const Splat s = Splat::fromJson(full);
  ASSERT_TRUE(s.artifacts);
  EXPECT_EQ(s.artifacts->at(0).artifactType, SplatArtifactType::checkpointDataZst());
  // Compares the text and not the variant: equality with unknown() would also accept a value that
  // had kept some other unrecognised text.
  EXPECT_EQ(s.artifacts->at(1).artifactType.text(), "UnknownSplatArtifactType");
  EXPECT_EQ(s.status.text(), "CancelledSplatStatus");
  // Times are normalised to milliseconds on writing: 10:00:00Z becomes 10:00:00.000Z and
  // 10:00:00.5Z becomes 10:00:00.500Z. The download address is written in full with its query,
  // unlike in the text form checked further down, because the JSON has to read back to the same
  // value.
  EXPECT_EQ(
      s.toJson()["artifacts"][0].dump(),
      R"({"artifact_type":{"type_key":"CheckpointResultZstSplatArtifactType"},"download_url":"https://cdn.example/s.ply?Signature=x",)"
      R"("checksum":"1B2M2Y8AsgTpgAmY7PhCfg==","created_at":"2024-03-01T10:00:00.000Z","download_expire":"2024-03-02T10:00:00.500Z"})");
  expectRoundTrip(s);
  // Artifact order matters.
  std::swap(full["artifacts"][0], full["artifacts"][1]);
  EXPECT_NE(Splat::fromJson(full), s);
  // The text form keeps signed addresses out of logs.
  EXPECT_EQ(s.artifacts->at(0).toString().find("Signature"), std::string::npos);

  struct Failure {
    Json json;
    const char* failure;
  };
  // Removing one key from a valid artifact leaves the checksum as the only thing that can fail.
  // The type here is a proper object, so reading cannot stop at artifact_type.
  Json noChecksum = splatArtifactJson({{"type_key", "ShadowPlaneSplatArtifactType"}});
  noChecksum.erase("checksum");
  // Absent and null required values give different messages. In the row for a non-list, the braces
  // {{"a", 1}} hold one pair with a string key, which the JSON library turns into an object; the
  // rows that need a real list therefore say Json::array. The last row passes the type as a bare
  // string where an object is expected.
  const Failure failures[] = {
      {Json{{"uid", "s"}}, "Splat status: missing required value"},
      {Json{{"uid", "s"}, {"status", nullptr}}, "Splat status: required value is null"},
      {Json{{"status", {{"status_type", "QueuedSplatStatus"}}}}, "Splat uid: missing required value"},
      {Json{{"uid", 1}, {"status", {{"status_type", "QueuedSplatStatus"}}}}, "Splat uid: expected string, got integer"},
      {Json{{"uid", "s"}, {"status", {{"status_type", "QueuedSplatStatus"}}}, {"artifacts", {{"a", 1}}}},
       "Splat artifacts: expected list, got object"},
      {Json{{"uid", "s"}, {"status", {{"status_type", "QueuedSplatStatus"}}}, {"artifacts", Json::array({noChecksum})}},
       "Splat artifacts[0].checksum: missing required value"},
      {Json{{"uid", "s"},
            {"status", {{"status_type", "QueuedSplatStatus"}}},
            {"artifacts", Json::array({splatArtifactJson("GaussianSplatSplatArtifactType")})}},
       "Splat artifacts[0].artifact_type: expected object, got string"},
  };
  for (const auto& f : failures) EXPECT_EQ(readFailure<Splat>(f.json), f.failure) << f.json.dump();
}

// The same status can arrive in the plain splat record, in the reply to a generate request and in
// the reply to a regenerate request. Each must give the same SplatStatus, and its written form
// must read back through fromJson with nothing changed.
TEST(SplatStatus, FromEveryApiRecordFamilyByType) {
  struct Case {
    const char* status;
    SplatStatus expected;
    const char* written;
  };
  // Input rows are selected by __typename, while the written form uses status_type with the same
  // names. Fields the variant does not hold, such as the message on a default or queued status,
  // are dropped. A record without a type name becomes unknown with the text "unknown".
  const Case cases[] = {
      {R"({"__typename":"DefaultSplatStatus","message":"dropped","scene_extras":{"camera_start":{"position":[0,1.5,2],"rotation":[0,0,0,1]}}})",
       SplatStatus::defaultStatus(SplatSceneExtras{SplatCamera{{0.0, 1.5, 2.0}, {0.0, 0.0, 0.0, 1.0}}}),
       R"({"scene_extras":{"camera_start":{"position":[0.0,1.5,2.0],"rotation":[0.0,0.0,0.0,1.0]}},"status_type":"DefaultSplatStatus"})"},
      {R"({"__typename":"QueuedSplatStatus","message":"m"})", SplatStatus::queuedStatus(),
       R"({"status_type":"QueuedSplatStatus"})"},
      {R"({"__typename":"RenderingSplatStatus"})", SplatStatus::renderingStatus(),
       R"({"status_type":"RenderingSplatStatus"})"},
      {R"({"__typename":"QueuedForTrainingDataPreparationSplatStatus"})", SplatStatus::queuedForTrainingData(),
       R"({"status_type":"QueuedForTrainingDataPreparationSplatStatus"})"},
      {R"({"__typename":"PreparingTrainingDataSplatStatus"})", SplatStatus::preparingTrainingData(),
       R"({"status_type":"PreparingTrainingDataSplatStatus"})"},
      {R"({"__typename":"QueuedForSplatGenerationSplatStatus"})", SplatStatus::queuedForSplatGeneration(),
       R"({"status_type":"QueuedForSplatGenerationSplatStatus"})"},
      {R"({"__typename":"GeneratingSplatStatus"})", SplatStatus::generatingSplat(),
       R"({"status_type":"GeneratingSplatStatus"})"},
      {R"({"__typename":"FailedSplatStatus","error":"SplatTrainingFailedSplatError"})",
       SplatStatus::failedStatus("SplatTrainingFailedSplatError", std::nullopt, std::nullopt),
       R"({"error":"SplatTrainingFailedSplatError","message":null,"stack_trace":null,"status_type":"FailedSplatStatus"})"},
      {R"({"__typename":"FailedSplatStatus","error":"TimeoutSplatError","message":"late","stack_trace":"at t"})",
       SplatStatus::failedStatus("TimeoutSplatError", "late", "at t"),
       R"({"error":"TimeoutSplatError","message":"late","stack_trace":"at t","status_type":"FailedSplatStatus"})"},
      // No variant of their own: unknown, keeping the type name as the JSON reader keeps the code.
      {R"({"__typename":"ReprocessQueuedSplatStatus"})", SplatStatus::unknown(),
       R"({"status_type":"ReprocessQueuedSplatStatus"})"},
      {R"({"__typename":"CancelledSplatStatus","message":"by user"})", SplatStatus::unknown(),
       R"({"status_type":"CancelledSplatStatus"})"},
      {R"({"__typename":"ArchivedSplatStatus"})", SplatStatus::unknown(), R"({"status_type":"ArchivedSplatStatus"})"},
      {R"({})", SplatStatus::unknown(), R"({"status_type":"unknown"})"},
  };
  for (const auto& c : cases) {
    const Json status = Json::parse(c.status);
    // One splat serves the three records. The two replies differ only in the root key it is nested
    // under, so a difference in the results can come only from how the records are read.
    const Json splat{{"uid", "s1"}, {"status", status}};
    const auto fragment = gql::GSplatData::fromJson(splat);
    const auto generated = gql::GGenerateSplatData::fromJson(Json{{"generateSplat", splat}});
    const auto regenerated = gql::GRegenerateSplatData::fromJson(Json{{"regenerateSplat", splat}});
    // Makes the second read go through the GSplat interface instead of the concrete record. The
    // reference points into the object behind fragment, which lives until the end of the loop
    // pass.
    const gql::GSplat& throughInterface = *fragment;
    // The order matters: index 2, the generate reply, is used below to build the kept splat.
    const SplatStatus read[] = {SplatStatus::fromGql(fragment->status()),
                                SplatStatus::fromGql(throughInterface.status()),
                                SplatStatus::fromGql(generated->generateSplat().status()),
                                SplatStatus::fromGql(regenerated->regenerateSplat().status())};
    for (const auto& s : read) {
      EXPECT_EQ(s, c.expected) << c.status;
      EXPECT_EQ(s.toJson().dump(), c.written) << c.status;
      // Read back through the JSON reader, the same status with the same text.
      EXPECT_EQ(SplatStatus::fromJson(s.toJson()).toJson().dump(), c.written) << c.status;
    }
    // What the version holder keeps after a generate request: no artifacts yet.
    const Splat kept = Splat::of(generated->generateSplat().uid(), read[2]);
    // The explicit std::string starts the concatenation, since a raw literal and the const char*
    // in c.written cannot be added to each other.
    EXPECT_EQ(kept.toJson().dump(), std::string(R"({"uid":"s1","status":)") + c.written + R"(,"artifacts":null})");
  }
  // A null record is accepted and gives the same result as a record without a type name. The cast
  // gives the null pointer its record type, so the call names the overload it means.
  EXPECT_EQ(SplatStatus::fromGql(static_cast<const gql::RecordData*>(nullptr)).toJson().dump(),
            R"({"status_type":"unknown"})");
}

// These records are parsed from JSON without __typename, so the variant has to follow from the
// record's own class. Even an empty object gives a queued status when the record is
// GQueuedSplatStatusData.
TEST(SplatStatus, FromTheStatusFragmentsOwnRecords) {
  const auto defaults = gql::GDefaultSplatStatusData::fromJson(
      Json::parse(R"({"scene_extras":{"camera_start":{"position":[1,2,3],"rotation":[4,5,6,7]}}})"));
  EXPECT_EQ(SplatStatus::fromGql(*defaults),
            SplatStatus::defaultStatus(SplatSceneExtras{SplatCamera{{1, 2, 3}, {4, 5, 6, 7}}}));
  EXPECT_EQ(SplatStatus::fromGql(*defaults).text(), "DefaultSplatStatus");
  // The message is left out on purpose of the row: it must come through as absent while the stack
  // trace beside it is kept.
  const auto failed =
      gql::GFailedSplatStatusData::fromJson(Json::parse(R"({"error":"StaleSplatError","stack_trace":"s"})"));
  EXPECT_EQ(SplatStatus::fromGql(*failed), SplatStatus::failedStatus("StaleSplatError", std::nullopt, "s"));
  // The temporary returned by fromJson lives until the end of the full expression, so the
  // dereferenced record stays valid throughout the call.
  EXPECT_EQ(SplatStatus::fromGql(*gql::GQueuedSplatStatusData::fromJson(Json::object())), SplatStatus::queuedStatus());
  const auto cancelled = SplatStatus::fromGql(*gql::GCancelledSplatStatusData::fromJson(Json::object()));
  // A record class of its own does not imply a status variant: cancelled still maps to unknown,
  // and only its text tells it from other unknown statuses.
  EXPECT_TRUE(cancelled.is<UnknownSplatStatus>());
  EXPECT_EQ(cancelled.text(), "CancelledSplatStatus");
  // Two defaults are equal exactly when their cameras are, element by element.
  EXPECT_NE(SplatStatus::defaultStatus(SplatSceneExtras{SplatCamera{{1, 2}, {0}}}),
            SplatStatus::defaultStatus(SplatSceneExtras{SplatCamera{{2, 1}, {0}}}));
  // Coordinates compare as numbers, and 0.0 equals -0.0 in floating point. Comparing bytes or
  // written text instead would tell them apart by the sign.
  EXPECT_EQ(SplatStatus::defaultStatus(SplatSceneExtras{SplatCamera{{0.0}, {0}}}),
            SplatStatus::defaultStatus(SplatSceneExtras{SplatCamera{{-0.0}, {0}}}));
}
