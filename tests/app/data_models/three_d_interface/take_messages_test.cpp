// The take family: the feed request and its dummy twin read exactly or rejected whole; the take
// descriptions written in their order, absent members left out, reals with a fraction.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/data_models/three_d_interface/inbound_handler.h"
#include "app/data_models/three_d_interface/outbound_handler.h"
#include "tests/app/data_models/three_d_interface/addon_message_support.h"

namespace vorlane {
namespace {

using addon_test::readText;
using addon_test::written;

// Works by plain concatenation, so data must be complete JSON text and key must need no escaping.
// Bodies that lack data or have a key that is not a string cannot be built this way and are
// written out in full in the cases.
std::string takeRequestBody(const std::string& key, const std::string& data) {
  return R"({"event":{"data":)" + data + R"(,"key":")" + key + R"("},"jdi_key":"TakeJdi"})";
}

// Holds the three members that the feed request requires. The take_feed_request and dummy_request
// cases read it successfully, and the case with the key "dummy" uses it too, so that only the key
// can be the reason for the rejection.
const std::string kFullRequest =
    R"({"composable_uid":"sc-1","composable_version_uid":"v-2","blend_file_path":"/scenes/Kitchen/scene.blend"})";

// The two accepted keys read into the same TakeFeedRequest and differ only in the union member
// named in the text, so a mix-up between them would show there and nowhere else.
TEST(AddonTakeMessages, ReadsOrRejectsWholeRequests) {
  // Several cases pin which error is reported when more than one could be. With data {} only
  // composable_uid, the first required member, is named. With data {} and key 7 the key is
  // reported and not the missing members, so the key is resolved before the data is read; the
  // number appears in the message as "7". A known key without data fails at event.data itself.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {takeRequestBody("take_feed_request", kFullRequest),
       "InboundHandler.take(event: InboundTakeJdi.takeFeedRequest(requestData: TakeFeedRequest(composableUid: sc-1, "
       "composableVersionUid: v-2, blendFilePath: /scenes/Kitchen/scene.blend)))"},
      // The text the endpoint answers a dummy request with, after "unhandled message type ".
      {takeRequestBody("dummy_request", kFullRequest),
       "InboundHandler.take(event: InboundTakeJdi.dummyRequest(requestData: TakeFeedRequest(composableUid: sc-1, "
       "composableVersionUid: v-2, blendFilePath: /scenes/Kitchen/scene.blend)))"},
      {takeRequestBody("take_feed_request", R"({"composable_uid":"sc-1","composable_version_uid":"v-2"})"),
       "error event.data.blend_file_path: missing required value"},
      {takeRequestBody("dummy_request", R"({})"), "error event.data.composable_uid: missing required value"},
      {R"({"event":{"key":"dummy_request"},"jdi_key":"TakeJdi"})", "error event.data: missing required value"},
      {takeRequestBody("take_feed_request",
                       R"({"composable_uid":"sc-1","composable_version_uid":2,"blend_file_path":"/a"})"),
       "error event.data.composable_version_uid: expected string, got integer"},
      {takeRequestBody("take_feed_response", R"({"takes":[],"downloading":false})"),
       "error event.key (InboundTakeJdi): Invalid union type \"take_feed_response\"!"},
      {takeRequestBody("dummy", kFullRequest), "error event.key (InboundTakeJdi): Invalid union type \"dummy\"!"},
      {R"({"event":{"data":{},"key":7},"jdi_key":"TakeJdi"})",
       "error event.key (InboundTakeJdi): Invalid union type \"7\"!"},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(readText(body), expected) << body;
}

// The base that the other takes are built from, with optional members left unset. The compositor
// version and the input version are not assigned here, yet they appear in kLeanTakeBytes, so they
// come from the types' defaults.
JdiTake leanStillTake() {
  JdiTake take;
  take.uid = "t-1";
  take.frameDataPath = "/deps/f.json";
  take.backplatePath = "/deps/b.png";
  take.compositorFilepath = "/blend_files/c.blend";
  take.takeType = JdiTakeType::arStill();
  // Assigns the whole struct at once; inputVersion is not named and keeps its default, which the
  // expected bytes show as 1.
  take.frameSettings = {.backplateResolution = {.x = 1920, .y = 1440},
                        .orientation = JdiTakeOrientation::landscape(),
                        .orientationCaptureDirection = JdiTakeOrientationCaptureDirection::up(),
                        .aspectRatio = {.x = 4, .y = 3},
                        .animationTimeOffset = 0.0,
                        .frameRate = 30};
  take.sequenceNumber = 3;
  // These reals have whole values, which is where a writer could drop the fraction: the bytes must
  // read 1.0, 2.0, 0.0 and -3.0, whereas the integer sequence number above is written as plain 3.
  take.exposureOffset = 1.0;
  take.exposureScaleValue = 2.0;
  take.directionLightIntensity = 0.0;
  take.directSunHdriIntensityMultiplier = -3.0;
  return take;
}

// Has to be kept in step with leanStillTake(), since it is compared with that take both alone and
// inside a feed answer. Enumerations are written as an object with a value member, such as
// {"value":"ar_still"}, not as a bare string.
const std::string kLeanTakeBytes =
    R"({"uid":"t-1","frame_data_path":"/deps/f.json","backplate_path":"/deps/b.png",)"
    R"("compositor_filepath":"/blend_files/c.blend","compositor_version":"VorlaneCompositing_v1_1_4",)"
    R"("take_type":{"value":"ar_still"},"frame_settings":{"backplate_resolution":{"x":1920,"y":1440},)"
    R"("orientation":{"value":"landscape"},"orientation_capture_direction":{"value":"up"},"aspect_ratio":{"x":4,"y":3},)"
    R"("animation_time_offset":0.0,"frame_rate":30,"input_version":1},"sequence_number":3,)"
    R"("exposure_offset":1.0,"exposure_scale_value":2.0,"direction_light_intensity":0.0,)"
    R"("direct_sun_hdri_intensity_multiplier":-3.0})";

TEST(AddonTakeMessages, TakeDescriptionsHaveExactBytes) {
  // Starting from the lean take, the optional members are added so that their places in the output
  // can be checked. The order is the writer's and not that of assignment: depth_path lands between
  // backplate_path and compositor_filepath, not at the end.
  JdiTake full = leanStillTake();
  full.takeType = JdiTakeType::arVideo();
  full.frameSettings.orientation = JdiTakeOrientation::portrait();
  full.frameSettings.orientationCaptureDirection = JdiTakeOrientationCaptureDirection::down();
  full.frameSettings.animationTimeOffset = 0.25;
  full.depthPath = "/deps/d/frame_000000.exr";
  full.humanDepthPath = "/deps/h/frame_000000.exr";
  full.humanMattePath = "/deps/m.mp4";
  full.humanOcclusionType = JdiHumanOcclusionType::stencil();
  full.environmentHdri = "//light_captures/ab[Vorlane].hdr";
  full.environmentMeshPath = "/deps/ab[Vorlane].glb";
  // The rule for absent members also holds inside nested objects: chromaticityY and tint are
  // empty, so chromaticity_x is followed directly by temperature. The vectors are written as
  // arrays of reals, for example [0.0,0.0,-1.0].
  full.arSkyCaptureConfig = JdiArSkyCaptureConfig{.deviceExposureConfig = {.iso = 100.0, .duration = 0.01},
                                                  .initialForwardVector = {0.0, 0.0, -1.0},
                                                  .sunDirectionForwardVector = std::vector<double>{1.0, 2.0, 3.0},
                                                  .chromaticityX = 0.31,
                                                  .chromaticityY = {},
                                                  .temperature = 6500.0,
                                                  .tint = {}};
  full.valueOverrides = JdiComposableValueOverrides{.hdriIntensity = 2.0, .sunEnabled = true};
  full.composableVersionTakeClipFrameCount = 120;
  // The unknown feature is expected in the output as {"value":"unknown"}; it is neither dropped
  // nor an error, and the list keeps its order.
  full.experimentalFeatures =
      std::vector{JdiTakeExperimentalFeature::humanGeoNodes(), JdiTakeExperimentalFeature::unknown()};
  // Covers values that look like nothing but are set. An empty feature list is written as [],
  // unlike the unset list of the lean take, which leaves the member out.
  JdiTake emptyFeatures = leanStillTake();
  emptyFeatures.experimentalFeatures = std::vector<JdiTakeExperimentalFeature>{};
  // sunEnabled is false but present, so value_overrides becomes {"sun_enabled":false}. Testing the
  // value instead of its presence would lose the override.
  emptyFeatures.valueOverrides = JdiComposableValueOverrides{.hdriIntensity = {}, .sunEnabled = false};
  // Disabled is a value of its own and is written as such; only an unset occlusion type leaves the
  // member out.
  emptyFeatures.humanOcclusionType = JdiHumanOcclusionType::disabled();

  const std::vector<std::pair<JdiTake, std::string>> cases = {
      {leanStillTake(), kLeanTakeBytes},
      {full,
       R"({"uid":"t-1","frame_data_path":"/deps/f.json","backplate_path":"/deps/b.png",)"
       R"("depth_path":"/deps/d/frame_000000.exr","human_depth_path":"/deps/h/frame_000000.exr","human_matte_path":"/deps/m.mp4",)"
       R"("human_occlusion_type":{"value":"stencil"},"compositor_filepath":"/blend_files/c.blend",)"
       R"("compositor_version":"VorlaneCompositing_v1_1_4","environment_hdri":"//light_captures/ab[Vorlane].hdr",)"
       R"("environment_mesh_path":"/deps/ab[Vorlane].glb","take_type":{"value":"ar_video"},)"
       R"("frame_settings":{"backplate_resolution":{"x":1920,"y":1440},"orientation":{"value":"portrait"},)"
       R"("orientation_capture_direction":{"value":"down"},"aspect_ratio":{"x":4,"y":3},"animation_time_offset":0.25,)"
       R"("frame_rate":30,"input_version":1},"sequence_number":3,"ar_sky_capture_config":{"device_exposure_config":)"
       R"({"iso":100.0,"duration":0.01},"initial_forward_vector":[0.0,0.0,-1.0],"sun_direction_forward_vector":[1.0,2.0,3.0],)"
       R"("chromaticity_x":0.31,"temperature":6500.0},"value_overrides":{"hdri_intensity":2.0,"sun_enabled":true},)"
       R"("composable_version_take_clip_frame_count":120,"exposure_offset":1.0,"exposure_scale_value":2.0,)"
       R"("direction_light_intensity":0.0,"direct_sun_hdri_intensity_multiplier":-3.0,)"
       R"("experimental_features":[{"value":"human_geo_nodes"},{"value":"unknown"}]})"},
      {emptyFeatures,
       R"({"uid":"t-1","frame_data_path":"/deps/f.json","backplate_path":"/deps/b.png",)"
       R"("human_occlusion_type":{"value":"disabled"},"compositor_filepath":"/blend_files/c.blend",)"
       R"("compositor_version":"VorlaneCompositing_v1_1_4","take_type":{"value":"ar_still"},)"
       R"("frame_settings":{"backplate_resolution":{"x":1920,"y":1440},"orientation":{"value":"landscape"},)"
       R"("orientation_capture_direction":{"value":"up"},"aspect_ratio":{"x":4,"y":3},"animation_time_offset":0.0,)"
       R"("frame_rate":30,"input_version":1},"sequence_number":3,"value_overrides":{"sun_enabled":false},)"
       R"("exposure_offset":1.0,"exposure_scale_value":2.0,"direction_light_intensity":0.0,)"
       R"("direct_sun_hdri_intensity_multiplier":-3.0,"experimental_features":[]})"},
  };
  // Dumps the take on its own, without the envelope, so a mismatch here points at the description
  // itself. The envelope around it is checked by the feed answers.
  for (const auto& [take, bytes] : cases) EXPECT_EQ(take.toJson().dump(), bytes) << take.toString();
}

TEST(AddonTakeMessages, FeedAnswersHaveExactBytes) {
  const auto answer = [](TakeFeedResponse r) {
    return OutboundHandler::take(OutboundTakeJdi::takeFeedResponse(std::move(r)));
  };
  // The failed answer keeps "takes":[] and "downloading":false next to the error, because only
  // error_message is optional. An add-on can thus read the same two members from either answer.
  const std::vector<std::pair<OutboundHandler, std::string>> cases = {
      {answer({.takes = {leanStillTake()}, .downloading = false, .errorMessage = {}}),
       R"({"event":{"data":{"takes":[)" + kLeanTakeBytes +
           R"(],"downloading":false},"key":"take_feed_response"},"jdi_key":"TakeJdi"})"},
      {answer({.takes = {}, .downloading = false, .errorMessage = "Unable to fetch composable sc-1"}),
       R"({"event":{"data":{"takes":[],"downloading":false,"error_message":"Unable to fetch composable sc-1"},)"
       R"("key":"take_feed_response"},"jdi_key":"TakeJdi"})"},
  };
  for (const auto& [message, bytes] : cases) EXPECT_EQ(written(message), bytes);
}

// The feed's answer is written straight to text: the same bytes as the JSON value's dump, for the
// values where a hand-written form could differ (escapes, UTF-8, reals, integer bounds).
TEST(AddonTakeMessages, TextWriterGivesTheDumpedBytes) {
  // downloading is true here, while the exact-byte cases use false, so both values of the flag
  // pass through the writer.
  const auto answer = [](std::vector<JdiTake> takes) {
    return OutboundHandler::take(
        OutboundTakeJdi::takeFeedResponse({.takes = std::move(takes), .downloading = true, .errorMessage = {}}));
  };
  // Puts the text in two places: uid, where it is the whole value, and environmentHdri, an
  // optional member where it follows a plain prefix. Escaping has to work at the start of a string
  // as well as after other characters.
  const auto withText = [](std::string text) {
    JdiTake take = leanStillTake();
    take.uid = text;
    take.environmentHdri = "//" + text;
    return take;
  };
  // Sends one value through the different spots where a real can stand: a member of the take, a
  // nested object, an array element and an optional member. The negated duration gives the
  // opposite sign in the same take, so 0.0 is also tried as -0.0.
  const auto withReal = [](double value) {
    JdiTake take = leanStillTake();
    take.exposureOffset = value;
    take.arSkyCaptureConfig = JdiArSkyCaptureConfig{.deviceExposureConfig = {.iso = value, .duration = -value},
                                                    .initialForwardVector = {value, 0.1, 1e21},
                                                    .sunDirectionForwardVector = {},
                                                    .chromaticityX = {},
                                                    .chromaticityY = value,
                                                    .temperature = {},
                                                    .tint = {}};
    return take;
  };
  JdiTake bounds = leanStillTake();
  // The lowest 64-bit integer has no positive counterpart, so a writer that negates first and then
  // prints the digits would overflow on it.
  bounds.sequenceNumber = std::numeric_limits<std::int64_t>::min();
  bounds.composableVersionTakeClipFrameCount = std::numeric_limits<std::int64_t>::max();
  bounds.frameSettings.frameRate = 0;
  bounds.experimentalFeatures = std::vector{JdiTakeExperimentalFeature::unknown()};
  // An intensity of 0.0 is set and must be written, while the unset sunEnabled beside it must not.
  bounds.valueOverrides = JdiComposableValueOverrides{.hdriIntensity = 0.0, .sunEnabled = {}};

  // The expected bytes are not spelled out: they come from toJson() on the same message, so a case
  // shows that the two writers agree, not what they write. The two plain takes check the comma
  // between elements. JSON has no form for NaN or infinity, and the library dumps them as null,
  // which the text writer must match. 5e-324 is the smallest positive double.
  const std::vector<std::pair<std::string, OutboundHandler>> cases = {
      {"no takes", answer({})},
      {"plain", answer({leanStillTake(), leanStillTake()})},
      {"quote", answer({withText("a\"b")})},
      {"backslash", answer({withText("a\\b/c")})},
      {"control characters", answer({withText("\b\f\n\r\t\x01\x1f")})},
      {"delete", answer({withText("a\x7f")})},
      {"UTF-8", answer({withText("Szene \xc3\xa4\xe2\x82\xac\xf0\x9f\x8e\xac")})},
      {"zero", answer({withReal(0.0)})},
      {"negative zero", answer({withReal(-0.0)})},
      {"fraction", answer({withReal(1.0 / 3.0)})},
      {"large", answer({withReal(1.7976931348623157e308)})},
      {"small", answer({withReal(5e-324)})},
      {"not a number", answer({withReal(std::numeric_limits<double>::quiet_NaN())})},
      {"infinite", answer({withReal(-std::numeric_limits<double>::infinity())})},
      {"integer bounds", answer({bounds})},
  };
  for (const auto& [name, message] : cases) {
    // Starts empty for each case because appendJson adds to the end of the string it is given;
    // reusing one string would carry the previous message along.
    std::string text;
    message.appendJson(text);
    EXPECT_EQ(text, message.toJson().dump()) << name;
    // The arguments ask for compact output without ASCII escaping, with invalid UTF-8 replaced
    // instead of thrown on. For valid text the replacement changes nothing, so written() and
    // appendJson() must give the same bytes in these cases.
    EXPECT_EQ(written(message), message.toJson().dump(-1, ' ', false, Json::error_handler_t::replace)) << name;
  }

  // Text that is not UTF-8 fails as the dump does, or goes out with U+FFFD in the reply.
  const OutboundHandler broken = answer({withText("bad \xff\xfe end")});
  std::string text = "kept";
  // The bytes 0xff and 0xfe never occur in UTF-8. Both direct ways of writing throw an exception
  // of the JSON library, so a caller can handle them alike.
  EXPECT_THROW(broken.appendJson(text), nlohmann::json::exception);
  EXPECT_THROW(static_cast<void>(broken.toJson().dump()), nlohmann::json::exception);
  EXPECT_EQ(written(broken), broken.toJson().dump(-1, ' ', false, Json::error_handler_t::replace));
  // ef bf bd is U+FFFD in UTF-8. Looking for it directly makes sure that the replacement took
  // place, which the comparison above does not state by itself.
  EXPECT_NE(written(broken).find("bad \xef\xbf\xbd"), std::string::npos);
}

TEST(AddonTakeMessages, TextForms) {
  // The default-constructed values also pin the defaults: portrait, up and input version 1 for the
  // frame settings. An empty list prints as [], an unset member as null, and a real keeps its
  // fraction, as in 0.0.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {JdiTakeType::arStill().toString(), "JdiTakeType.arStill()"},
      {JdiTakeType::arVideo().toString(), "JdiTakeType.arVideo()"},
      {JdiTakeOrientation::portrait().toString(), "JdiTakeOrientation.portrait()"},
      {JdiTakeOrientationCaptureDirection::down().toString(), "JdiTakeOrientationCaptureDirection.down()"},
      {JdiHumanOcclusionType::stencil().toString(), "JdiHumanOcclusionType.stencil()"},
      {JdiHumanOcclusionType::depth().toString(), "JdiHumanOcclusionType.depth()"},
      {JdiTakeExperimentalFeature::humanGeoNodes().toString(), "JdiTakeExperimentalFeature.humanGeoNodes()"},
      {JdiFrameSettings{}.toString(),
       "JdiFrameSettings(backplateResolution: JdiVector2Int(x: 0, y: 0), orientation: JdiTakeOrientation.portrait(), "
       "orientationCaptureDirection: JdiTakeOrientationCaptureDirection.up(), aspectRatio: JdiVector2Int(x: 0, y: 0), "
       "animationTimeOffset: 0.0, frameRate: 0, inputVersion: 1)"},
      {TakeFeedResponse{}.toString(), "TakeFeedResponse(takes: [], downloading: false, errorMessage: null)"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
  // Equal by value, lists element by element.
  JdiTake other = leanStillTake();
  // The two takes are built separately, so equality has to come from their contents. Equal takes
  // must also give equal hashes, or lookups in hashed containers would miss them.
  EXPECT_EQ(other, leanStillTake());
  EXPECT_EQ(other.hash(), leanStillTake().hash());
  // A set but empty list is not equal to an unset one, matching the JSON, where one is [] and the
  // other is absent.
  other.experimentalFeatures = std::vector<JdiTakeExperimentalFeature>{};
  EXPECT_NE(other, leanStillTake());
  // Copied before the features are replaced, so afterwards the two takes differ only in the order
  // of the same two features, and that alone must make them unequal.
  JdiTake reordered = other;
  other.experimentalFeatures =
      std::vector{JdiTakeExperimentalFeature::humanGeoNodes(), JdiTakeExperimentalFeature::unknown()};
  reordered.experimentalFeatures =
      std::vector{JdiTakeExperimentalFeature::unknown(), JdiTakeExperimentalFeature::humanGeoNodes()};
  EXPECT_NE(other, reordered);
}

}  // namespace
}  // namespace vorlane
