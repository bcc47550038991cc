// AR sky records: the status union, the artifact list and the capture settings, in the
// fragment and in the sky-capture query.

#include <gtest/gtest.h>

#include "gql/ar_skies/get_ar_sky.h"
#include "tests/support/gql_records.h"

namespace vorlane::gql {
namespace {

using namespace testing_support;

// Builds a sky around the given status. It leaves out the artifacts, the optional sun direction
// and the type names of the nested records, so the tests can see how a reader fills in or skips
// what is missing.
Json sky(Json status) {
  return {{"uid", "sky1"},
          {"status", std::move(status)},
          {"ar_sky_capture_config",
           {{"initial_forward_vector", {0, 0, 1}},
            {"initial_position_vector", {0.5, 1, 2}},
            {"tint", 0.25},
            {"chromaticity_x", 3},
            {"device_exposure_config", {{"duration", 1}, {"iso", 100}}}}}};
}

TEST(ARSkyRecords, FragmentAndQueryTreesReadAndWriteAlike) {
  struct Case {
    const char* what;
    Json status;
    Json written;
  };
  // The first case gives the stage before the type name, and the output must turn them round. An
  // unknown status keeps its own type name but loses its message, since the fallback has no such
  // field. Without a type name the written one is ARSkyStatus.
  const Case cases[] = {
      {"processing writes its stage after the type name",
       {{"processing_stage", "GeneratingHdriARSkyProcessingStage"}, {"__typename", "ProcessingARSkyStatus"}},
       {{"__typename", "ProcessingARSkyStatus"}, {"processing_stage", "GeneratingHdriARSkyProcessingStage"}}},
      {"failed keeps its message",
       {{"__typename", "FailedARSkyStatus"}, {"message", "m"}},
       {{"__typename", "FailedARSkyStatus"}, {"message", "m"}}},
      {"an unknown status falls back",
       {{"__typename", "RetiredARSkyStatus"}, {"message", "m"}},
       {{"__typename", "RetiredARSkyStatus"}}},
      {"no type name falls back to the preset", {{"message", "m"}}, {{"__typename", "ARSkyStatus"}}},
  };
  for (const char* kind : {"GARSkyData", "GGetARSkyData"}) {
    const bool query = std::string(kind) == "GGetARSkyData";
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind) + ": " + c.what);
      // The query holds the same record under getARSky, so wrapping the input and unwrapping the
      // output lets both kinds share one set of expectations.
      Json in = query ? Json{{"getARSky", sky(c.status)}} : sky(c.status);
      Json out = rewritten(kind, in);
      if (query) out = out.at("getARSky");
      EXPECT_EQ(out.at("status"), c.written);
      // The input has no artifacts, and a missing list reads as an empty one.
      EXPECT_EQ(out.at("artifacts"), Json::array());
      const Json& config = out.at("ar_sky_capture_config");
      // The order is the writer's own: the input has tint before chromaticity_x and the exposure
      // last. The unset sun direction does not appear, not even as null.
      EXPECT_EQ(keysOf(config),
                (std::vector<std::string>{"__typename", "device_exposure_config", "initial_forward_vector",
                                          "initial_position_vector", "chromaticity_x", "tint"}));
      EXPECT_EQ(config.at("initial_position_vector"), Json({0.5, 1.0, 2.0}));
      EXPECT_EQ(config.at("device_exposure_config"),
                Json({{"__typename", "DeviceExposureConfig"}, {"duration", 1.0}, {"iso", 100.0}}));
    }
  }
}

TEST(ARSkyRecords, RequiredValuesAndInterfaces) {
  Json noStage = sky({{"__typename", "ProcessingARSkyStatus"}});
  EXPECT_NE(readFailure("GARSkyData", noStage).find("\"processing_stage\""), std::string::npos);
  // A queued status needs no stage, so the missing iso is what fails here.
  Json noIso = sky({{"__typename", "QueuedARSkyStatus"}});
  noIso["ar_sky_capture_config"]["device_exposure_config"].erase("iso");
  EXPECT_NE(readFailure("GARSkyData", noIso).find("\"iso\""), std::string::npos);
  Json artifact = sky({{"__typename", "QueuedARSkyStatus"}});
  // The outer braces make a list of one artifact, which has its other values but no checksum.
  artifact["artifacts"] = {
      {{"artifact_type", "hdr_asset"}, {"created_at", "c"}, {"download_url", "https://d"}, {"download_expire", "e"}}};
  EXPECT_NE(readFailure("GARSkyData", artifact).find("\"checksum\""), std::string::npos);

  auto query = GGetARSkyData::fromJson({{"getARSky", sky({{"__typename", "DefaultARSkyStatus"}})}});
  // This reference points into the record that query holds, so query must stay alive while it is
  // used.
  const auto& exposure = query->getARSky().ar_sky_capture_config().device_exposure_config();
  // One object answers both to the interface of the fragment and to that of the field in its
  // parent. The casts work on pointers, so a missing interface gives null instead of an exception.
  EXPECT_NE(dynamic_cast<const GDeviceExposureConfig*>(&exposure), nullptr);
  EXPECT_NE(dynamic_cast<const GARSkyCaptureConfig_device_exposure_config*>(&exposure), nullptr);
  EXPECT_NE(dynamic_cast<const GDefaultARSkyStatus*>(&query->getARSky().status()), nullptr);
  EXPECT_FALSE(query->getARSky().ar_sky_capture_config().sun_direction_forward_vector().has_value());
}

TEST(ARSkyRecords, OneDocumentForEveryFragment) {
  const std::vector<std::string> fragments = {
      "ARSky",         "DefaultARSkyStatus", "QueuedARSkyStatus",   "ProcessingARSkyStatus", "FailedARSkyStatus",
      "ARSkyArtifact", "ARSkyCaptureConfig", "DeviceExposureConfig"};
  auto exposure = GDeviceExposureConfigReqBuilder().set_idFields(Json::object()).build();
  // Even the request for the innermost fragment carries the whole document, from ARSky down.
  EXPECT_EQ(definitionNames(exposure->document().document), fragments);
  // With eight definitions in the document, this name tells which one the request reads.
  EXPECT_EQ(exposure->fragmentName(), "DeviceExposureConfig");
  auto req = GGetARSkyReqBuilder().update([](GGetARSkyReqBuilder& b) { b.vars().set_uid("sky1"); }).build();
  // The document of the query puts the operation first, then the same fragments in the same order.
  std::vector<std::string> query = {"GetARSky"};
  query.insert(query.end(), fragments.begin(), fragments.end());
  EXPECT_EQ(definitionNames(req->operation().document), query);
  EXPECT_EQ(req->toJson().at("vars"), Json({{"uid", "sky1"}}));
}

}  // namespace
}  // namespace vorlane::gql
