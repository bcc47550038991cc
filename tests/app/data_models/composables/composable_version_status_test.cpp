/*
 * Checks how a composable version's status is read from JSON, written back, compared, printed and
 * dispatched. The first test runs raw JSON through the reader and writer and compares text, with
 * failures reported in the same string as successes, so one table holds both. The later tests work
 * on the values themselves: stages and failure kinds looked up by text, then equality and hashing,
 * then the visitors. A rule shared by the tests is that an unrecognised text becomes the unknown
 * value, which still carries that text for writing but compares equal to other unknowns.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/data_models/composables/composable_version_status.h"
#include "tests/app/data_models/record_checks.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::rewrite;

TEST(ComposableVersionStatus, ReadsEachVariantAndWritesItBack) {
  // Each row pairs an input with the exact text expected back, so key order and explicit nulls are
  // part of what is checked.
  struct Case {
    const char* json;
    const char* written;  // or "error <key>: <message>"
  };
  // Payload keys come out ahead of status_type whatever the input order. Keys a variant has no
  // place for are dropped, like the message of a deleted status or the stage of a cancelled one,
  // while the optional message and stack_trace of a failed status are written as null when absent.
  // A missing or null status_type reads as unknown and is written as "unknown"; a number there is
  // an error instead.
  const Case cases[] = {
      {R"({"status_type":"DefaultComposableVersionStatus"})", R"({"status_type":"DefaultComposableVersionStatus"})"},
      {R"({"status_type":"DeletedComposableVersionStatus","message":"m"})",
       R"({"status_type":"DeletedComposableVersionStatus"})"},
      {R"({"status_type":"BuildingComposableVersionStatus","stage":"QueuedForProxyGenerationComposableBuildingStage"})",
       R"({"stage":"QueuedForProxyGenerationComposableBuildingStage","status_type":"BuildingComposableVersionStatus"})"},
      // An unrecognised stage stays unknown but keeps the service's code.
      {R"({"status_type":"BuildingComposableVersionStatus","stage":"GeneratingBlendSceneComposableBuildingStage"})",
       R"({"stage":"GeneratingBlendSceneComposableBuildingStage","status_type":"BuildingComposableVersionStatus"})"},
      {R"({"status_type":"CancelledComposableVersionStatus","stage":"BuildingComposableBuildingStage"})",
       R"({"status_type":"CancelledComposableVersionStatus"})"},
      {R"({"status_type":"FailedComposableVersionStatus","error":"QueueTimeoutComposableVersionFailed"})",
       R"({"error":"QueueTimeoutComposableVersionFailed","message":null,"stack_trace":null,"status_type":"FailedComposableVersionStatus"})"},
      {R"({"stack_trace":"at x","message":"m","error":"DiskFullComposableVersionFailed","status_type":"FailedComposableVersionStatus"})",
       R"({"error":"DiskFullComposableVersionFailed","message":"m","stack_trace":"at x","status_type":"FailedComposableVersionStatus"})"},
      {R"({})", R"({"status_type":"unknown"})"},
      {R"({"status_type":null,"stage":"TestingComposableBuildingStage"})", R"({"status_type":"unknown"})"},
      {R"({"status_type":"PausedComposableVersionStatus"})", R"({"status_type":"PausedComposableVersionStatus"})"},
      {R"({"status_type":"defaultComposableVersionStatus"})", R"({"status_type":"defaultComposableVersionStatus"})"},
      // Failures: a discriminator of another type, required payload missing, null or mistyped.
      {R"({"status_type":7})", "error status_type: expected string, got integer"},
      {R"({"status_type":"BuildingComposableVersionStatus"})", "error stage: missing required value"},
      {R"({"status_type":"BuildingComposableVersionStatus","stage":null})", "error stage: required value is null"},
      {R"({"status_type":"BuildingComposableVersionStatus","stage":1})", "error stage: expected string, got integer"},
      {R"({"status_type":"FailedComposableVersionStatus"})", "error error: missing required value"},
      {R"({"status_type":"FailedComposableVersionStatus","error":["x"]})", "error error: expected string, got array"},
      {R"({"status_type":"FailedComposableVersionStatus","error":"SceneBuildComposableVersionFailed","message":2})",
       "error message: expected string, got integer"},
      {R"({"status_type":"FailedComposableVersionStatus","error":"SceneBuildComposableVersionFailed","stack_trace":false})",
       "error stack_trace: expected string, got boolean"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rewrite<ComposableVersionStatus>(c.json), c.written) << c.json;
    // What is written reads back to the same JSON.
    if (std::string(c.written).rfind("error", 0) != 0) {
      // The second pass starts from the written form, because the first input may hold keys that
      // writing drops. Written JSON starts with a brace, so the prefix test for "error" cannot
      // mistake a success for a failure. The text "unknown" passes too: it is read as one more
      // unrecognised discriminator and kept.
      EXPECT_EQ(rewrite<ComposableVersionStatus>(c.written), c.written);
    }
  }
}

TEST(ComposableVersionStatus, StagesAndFailureKindsByExactText) {
  // Matching is case-sensitive: "testing..." with a small t falls to unknown although "Testing..."
  // is a known stage. The empty text is unknown too, not an error.
  const std::pair<const char*, BuildingStage> stages[] = {
      {"BuildingComposableBuildingStage", BuildingStage::building()},
      {"GeneratingProxyComposableBuildingStage", BuildingStage::generatingProxy()},
      {"QueuedForBuildingComposableBuildingStage", BuildingStage::queuedForBuilding()},
      {"QueuedForProxyGenerationComposableBuildingStage", BuildingStage::queudForProxyGeneration()},
      {"QueuedForSplatGenerationComposableBuildingStage", BuildingStage::queuedForSplatGeneration()},
      {"GeneratingSplatComposableBuildingStage", BuildingStage::generatingSplat()},
      {"TestingComposableBuildingStage", BuildingStage::testing()},
      {"Unknown", BuildingStage::unknown()},
      {"testingComposableBuildingStage", BuildingStage::unknown()},
      {"", BuildingStage::unknown()},
  };
  for (const auto& [text, stage] : stages) {
    const BuildingStage read = BuildingStage::buildStageFromString(text);
    // For the unrecognised rows the value read carries a text and the factory's value was given
    // none, yet the two must be equal.
    EXPECT_EQ(read, stage) << text;
    // Equal values need equal hashes, or hashed containers would treat them as different keys; a
    // kept text mixed into the hash would break this.
    EXPECT_EQ(read.hash(), stage.hash()) << text;
    // Every text is written back as read, the unrecognised ones too.
    EXPECT_EQ(BuildingStage::buildStageToString(read), text);
  }
  // With no kept text to return, writing falls back to "Unknown".
  EXPECT_EQ(BuildingStage::buildStageToString(BuildingStage::unknown()), "Unknown");
  // The printed form uses the factory's own spelling, which differs from the
  // "QueuedForProxyGeneration..." text used in JSON. Renaming the factory therefore need not touch
  // the JSON, but does change this expectation.
  EXPECT_EQ(BuildingStage::queudForProxyGeneration().toString(), "BuildingStage.queudForProxyGeneration()");
  // The kept text "Nope" stays out of the printed form and shows up again only through
  // buildStageToString.
  EXPECT_EQ(BuildingStage::buildStageFromString("Nope").toString(), "BuildingStage.unknown()");

  struct Kind {
    const char* text;
    ComposableVersionFailed kind;
    const char* title;
  };
  // The last row differs from the first just by its small s, and so must end as unknown with the
  // generic title.
  const Kind kinds[] = {
      {"SceneBuildComposableVersionFailed", ComposableVersionFailed::sceneBuild(), "Scene Build Failed"},
      {"AssetBuildComposableVersionFailed", ComposableVersionFailed::assetBuild(), "Asset Build Failed"},
      {"ProxyBuildComposableVersionFailed", ComposableVersionFailed::proxyBuild(), "Proxy Build Failed"},
      {"QueueTimeoutComposableVersionFailed", ComposableVersionFailed::queueTimeout(), "Queue Timeout"},
      {"AssetTestComposableVersionFailed", ComposableVersionFailed::assetTest(), "Asset Test Failed"},
      {"SplatGenerationComposableVersionFailed", ComposableVersionFailed::splatGeneration(), "Splat Generation Failed"},
      {"sceneBuildComposableVersionFailed", ComposableVersionFailed::unknown(), "Unknown Error"},
  };
  for (const auto& k : kinds) {
    const auto read = ComposableVersionFailed::failureFromString(k.text);
    EXPECT_EQ(read, k.kind) << k.text;
    EXPECT_EQ(read.title(), k.title) << k.text;
    // This covers the unrecognised row as well: its text comes back unchanged even though its kind
    // is unknown.
    EXPECT_EQ(ComposableVersionFailed::failureToString(read), k.text);
    // `when` calls the handler of the kind, in declaration order.
    const std::string handled =
        read.when([] { return "sceneBuild"; }, [] { return "assetBuild"; }, [] { return "proxyBuild"; },
                  [] { return "queueTimeout"; }, [] { return "assetTest"; }, [] { return "splatGeneration"; },
                  [] { return "unknown"; });
    // The handlers return the factory names, so wrapping the result must rebuild the printed form.
    // Two handlers called in swapped order would give a wrong name here.
    EXPECT_EQ("ComposableVersionFailed." + handled + "()", k.kind.toString()) << k.text;
  }
  EXPECT_EQ(ComposableVersionFailed::failureToString(ComposableVersionFailed::unknown()), "Unknown");
}

TEST(ComposableVersionStatus, EqualityHashAndTextLeaveTheKeptTextsOut) {
  // Goes through the real reader, since that is how a value comes to hold an unrecognised text.
  const auto read = [](const char* json) { return ComposableVersionStatus::fromJson(Json::parse(json)); };
  // One unknown comes from a missing discriminator and has no text, the other keeps
  // "PausedComposableVersionStatus"; they must still be equal.
  const auto unknownA = read(R"({})");
  const auto unknownB = read(R"({"status_type":"PausedComposableVersionStatus"})");
  EXPECT_EQ(unknownA, unknownB);
  EXPECT_EQ(unknownA.hash(), unknownB.hash());
  EXPECT_EQ(unknownB.toString(), "ComposableVersionStatus.unknown()");

  // The same rule one level down: the variant is known, and the unrecognised text sits in its
  // stage.
  const auto stageA = read(R"({"status_type":"BuildingComposableVersionStatus","stage":"NewStageA"})");
  const auto stageB = read(R"({"status_type":"BuildingComposableVersionStatus","stage":"NewStageB"})");
  EXPECT_EQ(stageA, stageB);
  EXPECT_EQ(stageA.hash(), stageB.hash());
  EXPECT_EQ(stageA, ComposableVersionStatus::buildingStatus(BuildingStage::unknown()));
  // Leaving the text out must not go so far as to ignore the stage itself.
  EXPECT_NE(stageA, ComposableVersionStatus::buildingStatus(BuildingStage::testing()));
  EXPECT_EQ(stageA.toString(), "ComposableVersionStatus.buildingStatus(stage: BuildingStage.unknown())");

  const auto failedM = ComposableVersionStatus::failed(ComposableVersionFailed::assetTest(), "m", std::nullopt);
  // Unlike the kept texts, the message is real payload: another message, or none, makes a
  // different status.
  EXPECT_NE(failedM, ComposableVersionStatus::failed(ComposableVersionFailed::assetTest(), "n", std::nullopt));
  EXPECT_NE(failedM, ComposableVersionStatus::failed(ComposableVersionFailed::assetTest(), std::nullopt, std::nullopt));
  // Strings are printed without quotes, and an absent optional is printed as null.
  EXPECT_EQ(failedM.toString(),
            "ComposableVersionStatus.failed(error: ComposableVersionFailed.assetTest(), message: m, stackTrace: null)");
  EXPECT_NE(ComposableVersionStatus::cancelled(), ComposableVersionStatus::deletedStatus());
  // The list mixes statuses built by factories with stageA, whose stage came from unrecognised
  // text, so the round trip is checked for both origins.
  for (const auto& s : {ComposableVersionStatus::defaultStatus(), ComposableVersionStatus::deletedStatus(),
                        ComposableVersionStatus::cancelled(), ComposableVersionStatus::unknown(), failedM, stageA,
                        ComposableVersionStatus::buildingStatus(BuildingStage::generatingSplat())}) {
    expectRoundTrip(s);
  }
}

TEST(ComposableVersionStatus, DispatchesByVariant) {
  const auto status = ComposableVersionStatus::buildingStatus(BuildingStage::queudForProxyGeneration());
  // One handler per variant, in this fixed order, each receiving its own variant type. The
  // building handler returns something taken from its payload, which shows that the stored stage
  // arrives and not just that the right branch ran.
  const std::string seen = status.map([](const DefaultComposableVersionStatus&) { return std::string("default"); },
                                      [](const DeletedComposableVersionStatus&) { return std::string("deleted"); },
                                      [](const BuildingComposableVersionStatus& b) { return b.stage.toString(); },
                                      [](const CancelledComposableVersionStatus&) { return std::string("cancelled"); },
                                      [](const FailedComposableVersionStatus&) { return std::string("failed"); },
                                      [](const UnknownComposableVersionStatus&) { return std::string("unknown"); });
  EXPECT_EQ(seen, "BuildingStage.queudForProxyGeneration()");
  // The fallback comes first and takes no argument. A building status has no handler here, so the
  // result is the fallback's 0 and not 1.
  EXPECT_EQ(status.maybeMap([] { return 0; }, [](const FailedComposableVersionStatus&) { return 1; }), 0);
  // Without a fallback, an unhandled variant gives an empty optional.
  EXPECT_FALSE(status.mapOrNull([](const FailedComposableVersionStatus&) { return 1; }).has_value());
}
