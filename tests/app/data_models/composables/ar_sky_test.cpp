/*
 * Checks the sky capture records: an ARSky holds a status, a list of artifacts and a capture
 * config, which are read from JSON, compared, printed and written back. Small builders make valid
 * JSON, and tests change parts of a fresh copy to reach a variant or a failure. An artifact kind
 * or status name that is not recognized reads as unknown but keeps its text for writing, while a
 * value of the wrong JSON type fails with the record name and key path. The last test covers the
 * file path made from an artifact's checksum.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/data_models/composables/ar_sky/ar_sky.h"
#include "tests/app/data_models/record_checks.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::readFailure;
using testing_records::rewrite;

namespace ar_sky {
namespace {

// Builds one valid artifact. The default checksum is 24 characters of base64, which is 16 bytes,
// and the path test expects it as 32 hex digits.
Json artifactJson(const char* type, const char* checksum = "1B2M2Y8AsgTpgAmY7PhCfg==") {
  return Json{{"artifact_type", type},
              {"created_at", "2024-03-01T10:00:00Z"},
              {"download_url", "https://cdn.example/sky.hdr?Signature=x"},
              {"download_expire", "2024-03-02T10:00:00Z"},
              {"checksum", checksum}};
}

// Holds only the required keys. Most numbers are integers, so tests can see them turn into reals,
// as 100 into 100.0.
Json configJson() {
  return Json{{"device_exposure_config", {{"duration", 1}, {"iso", 100}}},
              {"initial_forward_vector", {0, 0, -1}},
              {"initial_position_vector", {0, 1.5, 0}}};
}

Json skyJson(Json artifacts) {
  return Json{{"uid", "sky-1"},
              {"status", {{"__typename", "defaultStatus"}}},
              {"artifacts", std::move(artifacts)},
              {"ar_sky_capture_config", configJson()}};
}

}  // namespace

TEST(ARSkyArtifactType, TextsChooseTheirKindAndUnknownKeepsItsText) {
  // Holds the input text, the kind it must equal, the text written back and the result of the
  // handler that must run.
  struct Case {
    const char* text;
    ARSkyArtifactType type;
    const char* written;
    const char* handler;
  };
  const Case cases[] = {
      {"hdr_asset", ARSkyArtifactType::hdrAsset(), "hdr_asset", "hdr"},
      {"mask_asset", ARSkyArtifactType::maskAsset(), "mask_asset", "mask"},
      {"diffuse_irradiance_cubemap", ARSkyArtifactType::diffuseIrradianceCubemap(), "diffuse_irradiance_cubemap",
       "diffuse"},
      {"specular_irradiance_cubemap", ARSkyArtifactType::specularIrradianceCubemap(), "specular_irradiance_cubemap",
       "specular"},
      // Kinds the app does not know stay unknown but go back to the cache as the service named them.
      {"ldr_asset", ARSkyArtifactType::unknown(), "ldr_asset", "unknown"},
      {"ldr_refined_asset", ARSkyArtifactType::unknown(), "ldr_refined_asset", "unknown"},
      {"HDR_ASSET", ARSkyArtifactType::unknown(), "HDR_ASSET", "unknown"},
      {"hdrAsset", ARSkyArtifactType::unknown(), "hdrAsset", "unknown"},
      {"unknown", ARSkyArtifactType::unknown(), "unknown", "unknown"},
      {"", ARSkyArtifactType::unknown(), "", "unknown"},
  };
  for (const auto& c : cases) {
    const auto t = ARSkyArtifactType::fromJsonString(c.text);
    EXPECT_EQ(t, c.type) << c.text;
    // Equal values must hash alike, so the kept text of an unknown kind must stay out of the hash
    // too.
    EXPECT_EQ(t.hash(), c.type.hash()) << c.text;
    EXPECT_EQ(t.toJsonString(), c.written) << c.text;
    EXPECT_EQ(t.toString(), c.type.toString()) << c.text;
    // The handlers are matched by position: hdr, mask, diffuse, specular, unknown. Swapping two
    // would still compile, and the distinct results are what catches it.
    const std::string chosen = t.when([] { return "hdr"; }, [] { return "mask"; }, [] { return "diffuse"; },
                                      [] { return "specular"; }, [] { return "unknown"; });
    EXPECT_EQ(chosen, c.handler) << c.text;
    const Json artifact = artifactJson(c.text);
    const auto read = ARSkyArtifact::fromJson(artifact);
    EXPECT_EQ(read.toJson()["artifact_type"], c.written) << c.text;
    expectRoundTrip(read);
  }
  EXPECT_EQ(ARSkyArtifactType::hdrAsset().toString(), "ARSkyArtifactType.hdrAsset()");
  EXPECT_EQ(ARSkyArtifactType::fromJsonString("ldr_asset").toString(), "ARSkyArtifactType.unknown()");
  // Two artifacts that differ only in their unknown kind's text are equal.
  EXPECT_EQ(ARSkyArtifact::fromJson(artifactJson("ldr_asset")),
            ARSkyArtifact::fromJson(artifactJson("ldr_refined_asset")));
  // The fallback to unknown is for strings only. A null or an object here is a read failure.
  Json nullKind = artifactJson("hdr_asset");
  nullKind["artifact_type"] = nullptr;
  EXPECT_EQ(readFailure<ARSkyArtifact>(nullKind), "ARSkyArtifact artifact_type: required value is null");
  Json objectKind = artifactJson("hdr_asset");
  objectKind["artifact_type"] = Json{{"runtimeType", "hdrAsset"}};
  EXPECT_EQ(readFailure<ARSkyArtifact>(objectKind), "ARSkyArtifact artifact_type: expected string, got object");
}

TEST(ARSkyRecords, EqualityHashAndTextTables) {
  // Takes a plain function pointer, so the lambdas passed in cannot capture. Both sides of a pair
  // are read from fresh JSON, so the comparison covers the reader as well.
  const auto config = [](void (*change)(Json&)) {
    Json j = configJson();
    change(j);
    return ARSkyCaptureConfig::fromJson(j);
  };
  struct Case {
    const char* what;
    ARSkyCaptureConfig a;
    ARSkyCaptureConfig b;
    bool equal;
  };
  // A missing optional and a null one both read as empty, while an empty list or 0.0 is a value of
  // its own. Exposure numbers are read as reals, so 100 and 100.0 end up the same.
  const Case cases[] = {
      {"sun direction absent against empty", config([](Json&) {}),
       config([](Json& j) { j["sun_direction_forward_vector"] = Json::array(); }), false},
      {"tint absent in both", config([](Json&) {}), config([](Json& j) { j["tint"] = nullptr; }), true},
      {"tint absent against 0.0", config([](Json&) {}), config([](Json& j) { j["tint"] = 0.0; }), false},
      {"forward vector order", config([](Json& j) {
         j["initial_forward_vector"] = {1, 0};
       }),
       config([](Json& j) {
         j["initial_forward_vector"] = {0, 1};
       }),
       false},
      {"iso 100 against 100.0", config([](Json&) {}),
       config([](Json& j) { j["device_exposure_config"]["iso"] = 100.0; }), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    // Unequal values may share a hash, so only the equal pairs are held to this.
    if (c.equal) {
      EXPECT_EQ(c.a.hash(), c.b.hash()) << c.what;
    }
  }
  EXPECT_EQ(
      config([](Json&) {}).toString(),
      "ARSkyCaptureConfig(deviceExposureConfig: DeviceExposureConfig(duration: 1.0, iso: 100.0), initialForwardVector: "
      "[0.0, 0.0, -1.0], initialPositionVector: [0.0, 1.5, 0.0], sunDirectionForwardVector: null, chromaticityX: null, "
      "chromaticityY: null, temperature: null, tint: null)");
  const ARSky sky = ARSky::fromJson(skyJson(Json::array({artifactJson("mask_asset")})));
  // A match at position 0 makes this a prefix test, which stops where the config begins because
  // that text is pinned above. The printed download link ends in an ellipsis after the question
  // mark, so its query does not show.
  EXPECT_EQ(sky.toString().rfind(
                "ARSky(uid: sky-1, status: ARSkyStatus.defaultStatus(), artifacts: [ARSkyArtifact(artifactType: "
                "ARSkyArtifactType.maskAsset(), createdAt: 2024-03-01 10:00:00.000Z, downloadUrl: "
                "https://cdn.example/sky.hdr?\u2026, downloadExpire: 2024-03-02 10:00:00.000Z, checksum: "
                "1B2M2Y8AsgTpgAmY7PhCfg==)], arSkyCaptureConfig: ARSkyCaptureConfig(",
                0),
            0u)
      << sky.toString();
}

TEST(ARSkyStatus, DiscriminatorsChooseTheirVariant) {
  struct Case {
    const char* json;
    ARSkyStatus status;
    const char* written;
  };
  // Of the known statuses shown, processingStatus alone keeps an extra value, written before
  // __typename; extra keys on the others are dropped. A name that is not recognized is written
  // back as it was, and a missing or null one becomes unknown. Matching is exact, so DefaultStatus
  // is not defaultStatus.
  const Case cases[] = {
      {R"({"__typename":"defaultStatus"})", ARSkyStatus::defaultStatus(), R"({"__typename":"defaultStatus"})"},
      {R"({"__typename":"queuedStatus","processing_stage":"x"})", ARSkyStatus::queuedStatus(),
       R"({"__typename":"queuedStatus"})"},
      {R"({"__typename":"processingStatus","processing_stage":"GeneratingHdriARSkyProcessingStage"})",
       ARSkyStatus::processingStatus("GeneratingHdriARSkyProcessingStage"),
       R"({"processing_stage":"GeneratingHdriARSkyProcessingStage","__typename":"processingStatus"})"},
      {R"({"__typename":"failedStatus","message":"x"})", ARSkyStatus::failedStatus(),
       R"({"__typename":"failedStatus"})"},
      // The API's own type names are not these discriminators.
      {R"({"__typename":"FailedARSkyStatus","message":"x"})", ARSkyStatus::unknown(),
       R"({"__typename":"FailedARSkyStatus"})"},
      {R"({"__typename":"ProcessingARSkyStatus","processing_stage":"s"})", ARSkyStatus::unknown(),
       R"({"__typename":"ProcessingARSkyStatus"})"},
      {R"({"__typename":"DefaultStatus"})", ARSkyStatus::unknown(), R"({"__typename":"DefaultStatus"})"},
      {R"({"status_type":"defaultStatus"})", ARSkyStatus::unknown(), R"({"__typename":"unknown"})"},
      {R"({"__typename":null})", ARSkyStatus::unknown(), R"({"__typename":"unknown"})"},
  };
  for (const auto& c : cases) {
    const auto s = ARSkyStatus::fromJson(Json::parse(c.json));
    // An unknown status equals ARSkyStatus::unknown() whatever name it keeps, so it takes the next
    // check to look at the name.
    EXPECT_EQ(s, c.status) << c.json;
    EXPECT_EQ(s.toJson().dump(), c.written) << c.json;
    expectRoundTrip(s);
  }
  EXPECT_NE(ARSkyStatus::processingStatus("a"), ARSkyStatus::processingStatus("b"));
  EXPECT_EQ(ARSkyStatus::processingStatus("s").toString(), "ARSkyStatus.processingStatus(processingStage: s)");
  // A recognized status without its required stage fails and does not fall back to unknown. A null
  // discriminator is accepted above, but an object is not.
  EXPECT_EQ(readFailure<ARSkyStatus>(Json::parse(R"({"__typename":"processingStatus"})")),
            "ARSkyStatus processing_stage: missing required value");
  EXPECT_EQ(readFailure<ARSkyStatus>(Json::parse(R"({"__typename":{}})")),
            "ARSkyStatus __typename: expected string, got object");
}

TEST(ARSkyCaptureConfig, OptionalsComeBackNullAndRealsStayReal) {
  const auto config = ARSkyCaptureConfig::fromJson(configJson());
  EXPECT_EQ(config.deviceExposureConfig.duration, 1.0);
  EXPECT_FALSE(config.sunDirectionForwardVector);
  EXPECT_FALSE(config.tint);
  // Empty optionals are written as null keys, not left out, and integers come back with a decimal
  // point.
  EXPECT_EQ(config.toJson().dump(),
            R"({"device_exposure_config":{"duration":1.0,"iso":100.0},"initial_forward_vector":[0.0,0.0,-1.0],)"
            R"("initial_position_vector":[0.0,1.5,0.0],"sun_direction_forward_vector":null,"chromaticity_x":null,)"
            R"("chromaticity_y":null,"temperature":null,"tint":null})");
  expectRoundTrip(config);
  Json full = configJson();
  // These keys join the required ones, so every optional is set. The -0.0 matters for the check
  // below.
  full.update(Json{{"sun_direction_forward_vector", {0.5, 0.5, 0}},
                   {"chromaticity_x", 0.31},
                   {"chromaticity_y", 0.33},
                   {"temperature", 5600},
                   {"tint", -0.0}});
  const auto fullConfig = ARSkyCaptureConfig::fromJson(full);
  expectRoundTrip(fullConfig);
  // Only the sign of zero changes, and the two configs must still be equal and hash alike.
  full["tint"] = 0.0;
  EXPECT_EQ(ARSkyCaptureConfig::fromJson(full), fullConfig);
  EXPECT_EQ(ARSkyCaptureConfig::fromJson(full).hash(), fullConfig.hash());

  struct Case {
    const char* key;
    Json value;
    const char* failure;
  };
  // A failure in a nested record is named by its path from the outer one, so a missing iso reads
  // device_exposure_config.iso.
  const Case cases[] = {
      {"initial_position_vector", nullptr, "ARSkyCaptureConfig initial_position_vector: required value is null"},
      {"device_exposure_config", Json{{"duration", 1}},
       "ARSkyCaptureConfig device_exposure_config.iso: missing required value"},
      {"device_exposure_config", Json{{"duration", "1"}, {"iso", 1}},
       "ARSkyCaptureConfig device_exposure_config.duration: expected number, got string"},
      {"initial_forward_vector", 1, "ARSkyCaptureConfig initial_forward_vector: expected list, got integer"},
      {"temperature", "warm", "ARSkyCaptureConfig temperature: expected number, got string"},
  };
  for (const auto& c : cases) {
    Json j = configJson();
    j[c.key] = c.value;
    EXPECT_EQ(readFailure<ARSkyCaptureConfig>(j), c.failure) << c.key;
  }
  Json noPosition = configJson();
  noPosition.erase("initial_position_vector");
  EXPECT_EQ(readFailure<ARSkyCaptureConfig>(noPosition),
            "ARSkyCaptureConfig initial_position_vector: missing required value");
}

TEST(ARSky, ReadsWritesAndFindsTheFirstHdrArtifact) {
  const ARSky noHdr =
      ARSky::fromJson(skyJson(Json::array({artifactJson("mask_asset"), artifactJson("diffuse_irradiance_cubemap")})));
  // A sky without an HDR artifact gives a null pointer, so callers must test the result before
  // using it.
  EXPECT_EQ(noHdr.hdrArtifact(), nullptr);
  expectRoundTrip(noHdr);

  // The order is an unknown kind, then two HDR artifacts with different checksums, so the checksum
  // shows that the first HDR one was returned.
  const ARSky two = ARSky::fromJson(skyJson(Json::array(
      {artifactJson("ldr_asset"), artifactJson("hdr_asset", "AAAAAAAAAAAAAAAAAAAAAA=="), artifactJson("hdr_asset")})));
  ASSERT_NE(two.hdrArtifact(), nullptr);
  EXPECT_EQ(two.hdrArtifact()->checksum, "AAAAAAAAAAAAAAAAAAAAAA==");
  // An unknown kind is written back as the service named it.
  EXPECT_TRUE(two.artifacts[0].artifactType.is<UnknownARSkyArtifactType>());
  EXPECT_EQ(two.toJson()["artifacts"][0]["artifact_type"], "ldr_asset");
  // The JSON keeps the full download link, unlike the printed text, and the times gain
  // milliseconds.
  EXPECT_EQ(two.toJson()["artifacts"][0].dump(),
            R"({"artifact_type":"ldr_asset","created_at":"2024-03-01T10:00:00.000Z",)"
            R"("download_url":"https://cdn.example/sky.hdr?Signature=x","download_expire":"2024-03-02T10:00:00.000Z",)"
            R"("checksum":"1B2M2Y8AsgTpgAmY7PhCfg=="})");
  expectRoundTrip(two);
  EXPECT_NE(two, noHdr);
  const ARSky empty = ARSky::fromJson(skyJson(Json::array()));
  EXPECT_EQ(empty.hdrArtifact(), nullptr);
  expectRoundTrip(empty);
  EXPECT_EQ(empty.toString().rfind("ARSky(uid: sky-1, status: ARSkyStatus.defaultStatus(), artifacts: [], ", 0), 0u)
      << empty.toString();

  struct Case {
    const char* key;
    bool erase;
    Json value;
    const char* failure;
  };
  // The artifact in the last case lacks its other keys as well, but the failure names
  // artifact_type, which is read first.
  const Case cases[] = {
      {"artifacts", true, nullptr, "ARSky artifacts: missing required value"},
      {"ar_sky_capture_config", true, nullptr, "ARSky ar_sky_capture_config: missing required value"},
      {"status", false, nullptr, "ARSky status: required value is null"},
      {"status", false, "defaultStatus", "ARSky status: expected object, got string"},
      {"artifacts", false, Json::array({Json{{"artifact_type", Json{{"type_key", "hdr_asset"}}}}}),
       "ARSky artifacts[0].artifact_type: expected string, got object"},
  };
  for (const auto& c : cases) {
    Json j = skyJson(Json::array());
    if (c.erase) j.erase(c.key);
    else j[c.key] = c.value;
    EXPECT_EQ(readFailure<ARSky>(j), c.failure) << c.key;
  }
  Json noChecksum = artifactJson("hdr_asset");
  noChecksum.erase("checksum");
  EXPECT_EQ(readFailure<ARSkyArtifact>(noChecksum), "ARSkyArtifact checksum: missing required value");
}

// The name is the checksum in lower-case hex followed by [Vorlane].hdr. It does not depend on the
// kind, so an HDR and a mask artifact with the same checksum give the same path.
TEST(ARSkyArtifact, BlendScenePathIsFormedInLightCapturesWithoutTouchingDisk) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The test does not create this folder, so the last check can tell whether forming the path did.
  const QString sceneFolder = dir.filePath("scene");
  for (const char* kind : {"hdr_asset", "mask_asset"}) {
    const auto artifact = ARSkyArtifact::fromJson(artifactJson(kind, "1B2M2Y8AsgTpgAmY7PhCfg=="));
    // blendScenePath gives an awaitable, and waitFor blocks until it is done and hands back the
    // path.
    const QString path = QCoro::waitFor(artifact.blendScenePath(sceneFolder));
    EXPECT_EQ(path, QDir(sceneFolder).filePath("light_captures/d41d8cd98f00b204e9800998ecf8427e[Vorlane].hdr")) << kind;
    EXPECT_TRUE(QRegularExpression("/[0-9a-f]{32}\\[Vorlane\\]\\.hdr$").match(path).hasMatch()) << path.toStdString();
  }
  EXPECT_FALSE(QDir(sceneFolder).exists());
}

}  // namespace ar_sky
