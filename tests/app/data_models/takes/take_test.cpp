// The full take record: its JSON both ways, display texts and the paths of its files.

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/data_models/takes/take.h"
#include "tests/app/data_models/record_checks.h"
#include "tests/support/take_json.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::readFailure;

namespace take_record_test {
namespace {

// A whole take record around the given take_type, so a case can vary that one object and leave the
// rest readable.
Json withType(Json takeType) { return fakes::takeJsonWith(7, std::move(takeType)); }

// A null typeKey leaves "type_key" out altogether, which gives an artifact of unknown type with no
// text to keep.
Json matte(const char* typeKey, const std::string& checksum) {
  Json type = Json::object();
  if (typeKey) type["type_key"] = typeKey;
  // The member order and the millisecond form of the time are those the writer produces, because
  // records holding these artifacts are compared as dumped text. The query part of the URL is
  // there for the test that looks for leaked signatures.
  return Json{{"download_url", "https://cdn.example/matte?Expires=1&Signature=s"},
              {"download_expire", "2030-01-01T00:00:00.000Z"},
              {"checksum", checksum},
              {"artifact_type", type}};
}

// "hex[Vorlane].ext" of the sixteen bytes first, first+1, ... (the fixture's checksums count up).
std::string depFile(int first, const std::string& ext) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  // Two digits per byte: first = 16 gives 10, 11, up to 1f. Both digit lookups hold only for bytes
  // below 256, so first must not exceed 240.
  for (int b = first; b < first + 16; ++b) {
    hex += digits[b / 16];
    hex += digits[b % 16];
  }
  // Without an extension the result is the bare hex name, which is the folder an archive is
  // unpacked to; the "[Vorlane]" mark belongs to files only.
  return "/deps/" + hex + (ext.empty() ? "" : "[Vorlane]" + ext);
}

// Turns a path into text so that a failed comparison prints both sides. "none" cannot be mistaken
// for a path here, as the expected ones start with "/deps/".
std::string shown(const std::optional<QString>& path) { return path ? path->toStdString() : "none"; }

// The text of what `f` raises, or "no failure".
std::string raised(const std::function<void()>& f) {
  // Only exceptions derived from std::exception become text; anything else passes through and
  // fails the calling test.
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no failure";
}

}  // namespace

TEST(Take, EveryVariantWritesBackWhatItRead) {
  // The extra member "points" is not kept for an unknown take type, so this record cannot be
  // compared with its own input and goes into the second table.
  Json unknownKey = Json{{"take_type_key", "LidarTakeType"}, {"points", 3}};
  Json placeholder = Json{{"placeholder_type", "VideoARTakePlaceholderType"}, {"take_type_key", "PlaceholderTakeType"}};
  Json withArtifacts = fakes::videoTakeJson(8);
  withArtifacts["name"] = "";
  // The third type is one the reader does not know. Its text has to survive the round trip all the
  // same.
  withArtifacts["artifacts"] = Json::array({matte("HumanMatteVideoTakeArtifactType", "kZ+/AA=="),
                                            matte("HumanMatteStillTakeArtifactType", "kZ+/AB=="),
                                            matte("DepthMatteTakeArtifactType", "kZ+/AC==")});
  // A null inside the feature list is an element of its own and must be neither dropped nor turned
  // into text.
  withArtifacts["take_config"] =
      Json{{"auto_render", true}, {"experimental_features", Json::array({"a", nullptr, "b"})}};
  withArtifacts["thumbnail_render_id"] = 90;
  withArtifacts["default_render_id"] = 91;
  // A real with a fraction, on purpose: a whole number such as 3 would be written as 3.0 and break
  // the comparison of texts.
  withArtifacts["default_render_flow_consumed"] = 12.5;
  withArtifacts["render_count"] = 4;
  Json failed = fakes::stillTakeJson(9);
  failed["status"] = Json{{"error", "RenderCreationTakeError"},
                          {"stack_trace", "at x"},
                          {"message", "m"},
                          {"status_type", "FailedTakeStatus"}};
  Json landscape = fakes::stillTakeJson(10);
  landscape["frame_settings"]["orientation"] = "landscape";
  landscape["frame_settings"]["orientation_capture_direction"] = "down";
  landscape["take_type"]["human_occlusion"] = "PreferHumanStencilOcclusion";
  Json stillWithoutOptionals = fakes::stillTakeJson(11);
  // These are set to null rather than erased, since the written record must match the input and
  // spells out its nulls. The checksum of the backplate is not in the list, because a still take
  // cannot be read without it.
  for (const char* key :
       {"frame_data_download_url", "frame_data_download_expire", "still_ar_backplate_download_url",
        "still_ar_backplate_download_expire", "still_ar_depth_download_url", "still_ar_depth_checksum",
        "still_ar_depth_download_expire", "still_ar_human_depth_download_url", "still_ar_human_depth_checksum",
        "still_ar_human_depth_download_expire"}) {
    stillWithoutOptionals["take_type"][key] = nullptr;
  }

  // Written exactly as the service sent them: key order, nulls, kept discriminator texts.
  for (const Json& json :
       {fakes::stillTakeJson(1), fakes::videoTakeJson(2), withType(placeholder),
        withType(Json{{"take_type_key", "LidarTakeType"}}), withArtifacts, failed, landscape, stillWithoutOptionals}) {
    const Take take = Take::fromJson(json);
    // Comparing the dumped texts also catches changes in member order and in kept discriminators,
    // which comparing two takes would miss.
    EXPECT_EQ(take.toJson().dump(), json.dump());
    expectRoundTrip(take);
  }

  // What reads as something else is written in its own form.
  struct Case {
    Json takeType;
    Json written;
  };
  // Three ways of losing something: extra members of an unknown take type are dropped, a missing
  // key is written as "unknownTakeType", and an unknown placeholder type is replaced by
  // "UnknownARTakePlaceholderType". The last differs from take types and artifact types, whose
  // unknown texts are kept.
  const Case cases[] = {
      {unknownKey, Json{{"take_type_key", "LidarTakeType"}}},
      {Json::object(), Json{{"take_type_key", "unknownTakeType"}}},
      {Json{{"placeholder_type", "LidarTakePlaceholderType"}, {"take_type_key", "PlaceholderTakeType"}},
       Json{{"placeholder_type", "UnknownARTakePlaceholderType"}, {"take_type_key", "PlaceholderTakeType"}}},
  };
  for (const auto& c : cases) {
    const Take take = Take::fromJson(withType(c.takeType));
    EXPECT_EQ(take.toJson()["take_type"], c.written) << c.takeType.dump();
    expectRoundTrip(take);
  }

  const Take artifacts = Take::fromJson(withArtifacts);
  // Stops the test here if the count is wrong, so that the indexing below stays within the vector.
  ASSERT_EQ(artifacts.artifacts.size(), 3u);
  // Equal to the plain unknown value although it carries a text; text() is the way to tell which
  // type was sent.
  EXPECT_EQ(artifacts.artifacts[2].artifactType, TakeArtifactType::unknown());
  EXPECT_EQ(artifacts.artifacts[2].artifactType.text(), "DepthMatteTakeArtifactType");
  EXPECT_EQ(TakeArtifactType::fromJson(Json::object()).toJson(), (Json{{"type_key", "unknown"}}));
  EXPECT_EQ(artifacts.takeConfig.experimentalFeatures,
            (std::vector<std::optional<std::string>>{"a", std::nullopt, "b"}));
  EXPECT_EQ(artifacts.name, "");
}

// Unknown values remember the text they were read from, only to write it back. Two of them may
// therefore be equal and still write different JSON, so a check of the written form has to look at
// the JSON and not rely on equality.
TEST(Take, KeptTextsStayOutOfEqualityAndTextForm) {
  const TakeType lidar = TakeType::fromJson(Json{{"take_type_key", "LidarTakeType"}});
  const TakeType absent = TakeType::fromJson(Json::object());
  EXPECT_EQ(lidar, absent);
  EXPECT_EQ(lidar.hash(), absent.hash());
  EXPECT_EQ(lidar.toString(), "TakeType.unknownTakeType()");
  // The value built in code equals both read ones, so callers can test for an unknown type without
  // knowing its text.
  EXPECT_EQ(lidar, TakeType::unknownTakeType());

  const TakeArtifactType depthMatte = TakeArtifactType::fromJson(Json{{"type_key", "DepthMatteTakeArtifactType"}});
  EXPECT_EQ(depthMatte, TakeArtifactType::unknown());
  EXPECT_EQ(depthMatte.toString(), "TakeArtifactType.unknown()");

  EXPECT_EQ(TakeArtifactType::humanMatteStill().toString(), "TakeArtifactType.humanMatteStill()");
  EXPECT_EQ(HumanOcclusionPreference::none().toString(), "HumanOcclusionPreference.none()");
  EXPECT_EQ(TakeType::placeholderTakeType(TakePlaceholderType::stillAr()).toString(),
            "TakeType.placeholderTakeType(placeholderType: TakePlaceholderType.stillAr())");
  // Built in code, each carries its own discriminator.
  EXPECT_EQ(TakeType::placeholderTakeType(TakePlaceholderType::videoAr()).toJson().dump(),
            R"({"placeholder_type":"VideoARTakePlaceholderType","take_type_key":"PlaceholderTakeType"})");
  EXPECT_EQ(TakeType::unknownTakeType().toJson().dump(), R"({"take_type_key":"unknownTakeType"})");
}

TEST(Take, TextFormNamesTheFieldsWithoutSignatures) {
  Json json = fakes::stillTakeJson(1);
  // Adds an artifact whose URL carries both query words, so the searches at the end cover the
  // artifact list as well as the take type.
  json["artifacts"] = Json::array({matte("HumanMatteStillTakeArtifactType", "kZ+/AA==")});
  const std::string text = Take::fromJson(json).toString();
  // Searching backwards from position 0 can match only at the start, so this is a "starts with"
  // test. The prefix ends at the path of the URL, just where a query would begin. The checksum is
  // the Base64 of the bytes 0 to 15.
  EXPECT_EQ(text.rfind("Take(id: 1, uid: tk_1, contentVersion: 2, sequenceNumber: 1, name: null, "
                       "takeType: TakeType.stillARTakeType(frameDataChecksum: AAECAwQFBgcICQoLDA0ODw==, "
                       "frameDataDownloadUrl: https://cdn.example/frame.json",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("frameSettings: FrameSettings(orientation: TakeOrientation.portrait(), backplateResolution: "
                      "Vector2Int(x: 1080, y: 1920), animationTimeOffset: 0"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("humanOcclusion: HumanOcclusionPreference.preferHumanDepth())"), std::string::npos) << text;
  // The text form drops the query part of signed URLs, which is what grants access to the file.
  EXPECT_EQ(text.find("Signature"), std::string::npos) << text;
  EXPECT_EQ(text.find("Expires="), std::string::npos) << text;
}

// Four spellings of one instant must write the same text. A time without a zone counts as UTC, and
// digits beyond the milliseconds are lost: .250123 is written as .250. The check runs on a field
// of the take and on one inside its type.
TEST(Take, TimesReadInEveryServerFormAndWriteMilliseconds) {
  for (const char* t : {"2024-03-05T14:07:09.250Z", "2024-03-05T14:07:09.250+00:00", "2024-03-05T14:07:09.250",
                        "2024-03-05T14:07:09.250123Z"}) {
    Json json = fakes::stillTakeJson(1);
    json["created_at"] = t;
    json["take_type"]["frame_data_download_expire"] = t;
    const Json written = Take::fromJson(json).toJson();
    EXPECT_EQ(written["created_at"], "2024-03-05T14:07:09.250Z") << t;
    EXPECT_EQ(written["take_type"]["frame_data_download_expire"], "2024-03-05T14:07:09.250Z") << t;
  }
  // A time with no fraction gains one on writing, so such a record does not come back byte for
  // byte.
  Json seconds = fakes::stillTakeJson(1);
  seconds["updated_at"] = "2024-03-05T14:07:09Z";
  EXPECT_EQ(Take::fromJson(seconds).toJson()["updated_at"], "2024-03-05T14:07:09.000Z");
}

// Integer fields accept reals and cut them towards zero: 3.9 gives 3 and -2.7 gives -2, where
// rounding down would give -3. The same holds in nested objects, as with 1080.6 and 90.9.
TEST(Take, NumbersTruncateAndRealsAcceptIntegers) {
  Json json = fakes::videoTakeJson(1);
  json["sequence_number"] = 3.9;
  json["render_count"] = -2.7;
  json["default_render_flow_consumed"] = 3;
  json["frame_settings"]["backplate_resolution"] = Json{{"x", 1080.6}, {"y", 1920.2}};
  json["take_type"]["frame_count"] = 90.9;
  const Take take = Take::fromJson(json);
  EXPECT_EQ(take.sequenceNumber, 3);
  EXPECT_EQ(take.renderCount, -2);
  EXPECT_EQ(take.defaultRenderFlowConsumed, 3.0);
  EXPECT_EQ(take.frameSettings.backplateResolution, (Vector2Int{1080, 1920}));
  EXPECT_EQ(take.takeType.as<VideoARTakeType>()->frameCount, 90);
  // A real field stays real once read, so the integer 3 comes back as 3.0.
  EXPECT_EQ(take.toJson()["default_render_flow_consumed"].dump(), "3.0");
}

// One bad field makes the whole read fail, and the error names it by its path from the top of the
// take, with dots for members and brackets for list positions.
TEST(Take, MalformedRecordsFailWhole) {
  struct Case {
    std::function<void(Json&)> edit;
    const char* failure;
  };
  // Absent and null required values have separate messages. The two large ids lie above
  // 9223372036854775807, the signed 64-bit limit: 1e19 is a real, and 18446744073709551615 fits
  // only an unsigned integer. Orientation, direction and occlusion texts are matched by exact case
  // and have no unknown fallback, unlike take types, so "Up" and even "unknown" fail.
  const Case cases[] = {
      {[](Json& j) { j.erase("scene_name"); }, "Take scene_name: missing required value"},
      {[](Json& j) { j["uid"] = nullptr; }, "Take uid: required value is null"},
      {[](Json& j) { j["name"] = 5; }, "Take name: expected string, got integer"},
      {[](Json& j) { j["id"] = 1e19; }, "Take id: integer beyond 64 bits: 1e+19"},
      {[](Json& j) { j["render_count"] = Json::parse("18446744073709551615"); },
       "Take render_count: integer beyond 64 bits: 18446744073709551615"},
      {[](Json& j) { j["frame_settings"]["backplate_resolution"]["y"] = 1e30; },
       "Take frame_settings.backplate_resolution.y: number out of range"},
      {[](Json& j) { j["frame_settings"]["orientation"] = "sideways"; },
       "Take frame_settings.orientation: unhandled sideways"},
      {[](Json& j) { j["frame_settings"]["orientation_capture_direction"] = "Up"; },
       "Take frame_settings.orientation_capture_direction: unhandled Up"},
      {[](Json& j) { j["take_type"]["human_occlusion"] = "none"; }, "Take take_type.human_occlusion: unhandled none"},
      {[](Json& j) { j["take_type"]["human_occlusion"] = "unknown"; },
       "Take take_type.human_occlusion: unhandled unknown"},
      {[](Json& j) { j["take_type"]["take_type_key"] = 4; },
       "Take take_type.take_type_key: expected string, got integer"},
      {[](Json& j) { j["take_type"].erase("still_ar_backplate_checksum"); },
       "Take take_type.still_ar_backplate_checksum: missing required value"},
      {[](Json& j) { j["artifacts"] = Json::array({"matte"}); }, "Take artifacts[0]: expected object, got string"},
      {[](Json& j) {
         // The checksum and the artifact type are left out too, but the read stops at the expiry
         // time and names only that.
         j["artifacts"] = Json::array({Json{{"download_url", "u"}}});
       },
       "Take artifacts[0].download_expire: missing required value"},
      {[](Json& j) {
         // Starts from an artifact with an empty type object, which would read as unknown. Once
         // the key is present, its value must be a string.
         j["artifacts"] = Json::array({matte(nullptr, "c")});
         j["artifacts"][0]["artifact_type"]["type_key"] = true;
       },
       "Take artifacts[0].artifact_type.type_key: expected string, got boolean"},
      {[](Json& j) { j["take_config"]["experimental_features"] = Json::array({1}); },
       "Take take_config.experimental_features[0]: expected string, got integer"},
      {[](Json& j) {
         // Only the discriminator is given; a failed status also needs its error, and that is the
         // value reported.
         j["status"] = Json{{"status_type", "FailedTakeStatus"}};
       },
       "Take status.error: missing required value"},
      {[](Json& j) { j["created_at"] = "yesterday"; }, "Take created_at: Invalid date format yesterday"},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so one edit cannot leak into the next.
    Json json = fakes::stillTakeJson(1);
    c.edit(json);
    EXPECT_EQ(readFailure<Take>(json), c.failure) << json.dump();
  }
  // Text cut off in the middle raises the same error type as a record with a bad field, so one
  // catch serves both.
  EXPECT_THROW(Take::fromJson(json::parse(R"({"id": 1, "uid": )")), JsonReadError);
  EXPECT_THROW(Take::fromJson(Json::array()), JsonReadError);
}

// These unions have two JSON forms: the plain text used inside a take record, and an object with
// "runtimeType" holding the variant's own name. The texts can differ, as with
// "StillARTakePlaceholderType" and "stillAr", so the two forms are not interchangeable.
TEST(Take, SmallUnionsAndTheirOwnForms) {
  EXPECT_EQ(TakeOrientation::fromJsonString("landscape"), TakeOrientation::landscape());
  EXPECT_EQ(TakeOrientation::portrait().toJsonString(), "portrait");
  EXPECT_EQ(TakeOrientationCaptureDirection::down().toJsonString(), "down");
  EXPECT_EQ(HumanOcclusionPreference::preferHumanStencil().toJsonString(), "PreferHumanStencilOcclusion");
  // An unknown preference has no text in the record form, so writing it raises instead of
  // inventing one. The placeholder type below does have a text for its unknown value.
  EXPECT_EQ(raised([] { (void)HumanOcclusionPreference::unknown().toJsonString(); }),
            "unhandled HumanOcclusionPreference.unknown()");
  EXPECT_EQ(TakePlaceholderType::videoAr().toGql(), "VideoARTakePlaceholderType");
  EXPECT_EQ(TakePlaceholderType::unknown().toGql(), "UnknownARTakePlaceholderType");

  EXPECT_EQ(TakeOrientation::landscape().toRuntimeTypeJson().dump(), R"({"runtimeType":"landscape"})");
  EXPECT_EQ(TakeOrientationCaptureDirection::up().toRuntimeTypeJson().dump(), R"({"runtimeType":"up"})");
  EXPECT_EQ(TakePlaceholderType::stillAr().toRuntimeTypeJson().dump(), R"({"runtimeType":"stillAr"})");
  for (const auto& p :
       {TakePlaceholderType::stillAr(), TakePlaceholderType::videoAr(), TakePlaceholderType::unknown()}) {
    // Goes through the runtimeType form, where unknown also returns as itself.
    EXPECT_EQ(TakePlaceholderType::fromRuntimeTypeJson(p.toRuntimeTypeJson()), p);
  }
  EXPECT_EQ(TakeOrientation::fromRuntimeTypeJson(Json{{"runtimeType", "portrait"}}), TakeOrientation::portrait());
  EXPECT_EQ(TakeOrientationCaptureDirection::fromRuntimeTypeJson(Json{{"runtimeType", "down"}}),
            TakeOrientationCaptureDirection::down());
  EXPECT_THROW(TakeOrientation::fromRuntimeTypeJson(Json{{"runtimeType", "sideways"}}), JsonReadError);

  FrameSettings frame = Take::fromJson(fakes::stillTakeJson(1)).frameSettings;
  EXPECT_EQ(frame.orientationString(), "Portrait");
  // The label is worked out from the current field at each call, so changing the orientation is
  // enough to change it.
  frame.orientation = TakeOrientation::landscape();
  EXPECT_EQ(frame.orientationString(), "Landscape");
}

TEST(Take, NamesAndFormatLabels) {
  struct Case {
    Json takeType;
    Json name;
    // Alone decides the resolution label: up to 1920 is "1080p" and from 1921 on "4K". There is no
    // lower label, so 100 also gives "1080p".
    std::int64_t backplateY;
    const char* takeName;
    const char* format;
  };
  // The codec label looks for "ProRes" in its exact case: "AppleProRes422" is shown as ProRes,
  // while "prores" falls back to H264.
  Json prores = fakes::videoTakeTypeJson();
  prores["record_format"] = "AppleProRes422";
  Json lowerProres = fakes::videoTakeTypeJson();
  lowerProres["record_format"] = "prores";
  // Only a null name falls back to "Take" and the sequence number; a name that is present is shown
  // as it stands. Placeholders and unknown types still get a resolution, just no codec.
  const Case cases[] = {
      {fakes::stillTakeTypeJson(), nullptr, 1920, "Take 7", "Still \u2022 1080p"},
      {fakes::stillTakeTypeJson(), "", 1921, "", "Still \u2022 4K"},
      {fakes::stillTakeTypeJson(), "Kitchen pan", 1080, "Kitchen pan", "Still \u2022 1080p"},
      {prores, nullptr, 2160, "Take 7", "Video \u2022 4K ProRes"},
      {lowerProres, nullptr, 2160, "Take 7", "Video \u2022 4K H264"},
      {fakes::videoTakeTypeJson(), nullptr, 1080, "Take 7", "Video \u2022 1080p H264"},
      {Json{{"placeholder_type", "StillARTakePlaceholderType"}, {"take_type_key", "PlaceholderTakeType"}}, nullptr,
       4000, "Take 7", "Placeholder \u2022 4K"},
      {Json{{"take_type_key", "LidarTakeType"}}, nullptr, 100, "Take 7", "Unknown \u2022 1080p"},
  };
  for (const auto& c : cases) {
    Json json = withType(c.takeType);
    // Fixes the number that the fallback name shows, whatever the base record holds.
    json["sequence_number"] = 7;
    json["name"] = c.name;
    // x is never looked at.
    json["frame_settings"]["backplate_resolution"] = Json{{"x", 5000}, {"y", c.backplateY}};
    const Take take = Take::fromJson(json);
    EXPECT_EQ(take.takeName(), c.takeName) << json.dump();
    EXPECT_EQ(take.formatString(), c.format) << json.dump();
  }
}

// Paths come from the record alone: the checksum, decoded and written as hex, names the file. The
// fixtures give each file its own sixteen bytes, starting at 0, 16, 32 and 48 for the still take
// and 64 to 128 for the video, so a getter that reads the wrong checksum returns a visibly
// different path.
TEST(Take, PathGettersOnlyComputeAndSkipIncompleteFiles) {
  const Take still = Take::fromJson(fakes::stillTakeJson(1));
  const Take video = Take::fromJson(fakes::videoTakeJson(2));
  const QString deps = "/deps/";
  EXPECT_EQ(shown(still.getFrameData(deps)), depFile(0, ".json"));
  EXPECT_EQ(shown(still.getBackplatePath(deps)), depFile(16, ".png"));
  EXPECT_EQ(shown(still.getDepthPath(deps)), depFile(32, ".exr"));
  // Depth of a still take is a single .exr file, so the unzip flag and the frame name change
  // nothing.
  EXPECT_EQ(shown(still.getDepthPath(deps, true, QString("frame_000000.exr"))), depFile(32, ".exr"));
  EXPECT_EQ(shown(still.getHumanDepthPath(deps)), depFile(48, ".exr"));
  // No error here: the fixture simply has no matte among its artifacts.
  EXPECT_EQ(shown(still.getHumanMattePath(deps)), "none");

  EXPECT_EQ(shown(video.getFrameData(deps)), depFile(64, ".json"));
  EXPECT_EQ(shown(video.getBackplatePath(deps)), depFile(80, ".mp4"));
  EXPECT_EQ(shown(video.getBackplateAudioPath(deps)), depFile(96, ".wav"));
  EXPECT_EQ(shown(video.getDepthPath(deps)), depFile(112, ".zip"));
  // For a video the flag switches from the archive to the folder it is unpacked to, and a frame
  // name is added below that folder.
  EXPECT_EQ(shown(video.getDepthPath(deps, true)), depFile(112, ""));
  EXPECT_EQ(shown(video.getDepthPath(deps, true, QString("frame_000000.exr"))), depFile(112, "") + "/frame_000000.exr");
  EXPECT_EQ(shown(video.getHumanDepthPath(deps)), depFile(128, ".zip"));
  EXPECT_EQ(shown(video.getHumanDepthPath(deps, true, QString("frame_000001.exr"))),
            depFile(128, "") + "/frame_000001.exr");
  // The request has to unpack to the very folder that getDepthPath names with the flag set, here
  // "/deps/" followed by 7071 up to 7f; otherwise the frames would be looked for elsewhere.
  EXPECT_EQ(video.depthRequest(deps)->extractZipPath, depFile(112, ""));

  // One missing key of a file makes that file absent, never a failure.
  struct Case {
    Json base;
    const char* removed;
    std::function<std::optional<QString>(const Take&)> path;
  };
  const auto frame = [&](const Take& t) { return t.getFrameData(deps); };
  const auto backplate = [&](const Take& t) { return t.getBackplatePath(deps); };
  const auto audio = [&](const Take& t) { return t.getBackplateAudioPath(deps); };
  const auto depth = [&](const Take& t) { return t.getDepthPath(deps); };
  // Asks for a frame inside the unpacked folder. That path needs the URL and expiry time of the
  // archive too, although neither appears in it.
  const auto unzippedDepth = [&](const Take& t) { return t.getDepthPath(deps, true, QString("frame_000000.exr")); };
  const auto humanDepth = [&](const Take& t) { return t.getHumanDepthPath(deps); };
  // A file counts as present only when its URL, expiry time and checksum are all there. Only
  // optional keys are listed, because removing a required one would fail the read before a getter
  // is called.
  const Case cases[] = {
      {fakes::stillTakeJson(1), "frame_data_download_expire", frame},
      {fakes::stillTakeJson(1), "frame_data_download_url", frame},
      {fakes::stillTakeJson(1), "still_ar_backplate_download_expire", backplate},
      {fakes::stillTakeJson(1), "still_ar_depth_download_url", depth},
      {fakes::stillTakeJson(1), "still_ar_depth_checksum", depth},
      {fakes::stillTakeJson(1), "still_ar_depth_download_expire", depth},
      {fakes::stillTakeJson(1), "still_ar_human_depth_checksum", humanDepth},
      {fakes::videoTakeJson(2), "video_ar_backplate_download_url", backplate},
      {fakes::videoTakeJson(2), "video_ar_audio_checksum", audio},
      {fakes::videoTakeJson(2), "video_ar_audio_download_expire", audio},
      {fakes::videoTakeJson(2), "video_ar_depth_checksum", depth},
      {fakes::videoTakeJson(2), "video_ar_depth_download_expire", depth},
      {fakes::videoTakeJson(2), "video_ar_depth_checksum", unzippedDepth},
      {fakes::videoTakeJson(2), "video_ar_depth_download_expire", unzippedDepth},
      {fakes::videoTakeJson(2), "video_ar_human_depth_download_url", humanDepth},
  };
  for (const auto& c : cases) {
    Json json = c.base;
    json["take_type"][c.removed] = nullptr;
    EXPECT_EQ(shown(c.path(Take::fromJson(json))), "none") << c.removed;
  }

  // A checksum that is not Base64 names no file in the folder: that file is absent, the take reads
  // and its other files stay.
  struct Unnamed {
    Json base;
    const char* key;
    std::function<std::optional<QString>(const Take&)> path;
    // A getter for a different file of the same take, which must still give a path after the
    // checksum is spoiled.
    std::function<std::optional<QString>(const Take&)> other;
  };
  const Unnamed unnamed[] = {
      {fakes::stillTakeJson(1), "still_ar_backplate_checksum", backplate, frame},
      {fakes::stillTakeJson(1), "frame_data_checksum", frame, backplate},
      {fakes::videoTakeJson(2), "video_ar_depth_checksum", unzippedDepth, audio},
      {fakes::videoTakeJson(2), "video_ar_audio_checksum", audio, humanDepth},
  };
  for (const auto& c : unnamed) {
    // The decoder is strict: "QUJDRA=" lacks one padding sign and "QUJD RA==" has a space inside,
    // and neither is repaired. The read itself does not check checksums, so the trouble shows only
    // in the path.
    for (const char* checksum : {"not Base64!", "", "QUJDRA=", "QUJD RA=="}) {
      SCOPED_TRACE(std::string(c.key) + " " + checksum);
      Json json = c.base;
      json["take_type"][c.key] = checksum;
      const Take take = Take::fromJson(json);
      EXPECT_EQ(shown(c.path(take)), "none");
      EXPECT_NE(shown(c.other(take)), "none");
    }
  }
}

// The order of the list decides, not the kind: with a still matte before a video one, the still
// matte wins. Artifacts of other or missing types are skipped.
TEST(Take, HumanMatteIsTheFirstMatteOfEitherKind) {
  struct Case {
    Json artifacts;
    std::string expected;
  };
  // The two checksums are the bytes 0 to 15 and 16 to 31, so the expected name tells which
  // artifact was chosen. The extension follows the artifact's kind, .mp4 for video and .png for
  // still.
  const Case cases[] = {
      {Json::array(), "none"},
      {Json::array({matte("DepthMatteTakeArtifactType", "AAECAwQFBgcICQoLDA0ODw=="),
                    matte(nullptr, "AAECAwQFBgcICQoLDA0ODw==")}),
       "none"},
      {Json::array({matte("DepthMatteTakeArtifactType", "EBESExQVFhcYGRobHB0eHw=="),
                    matte("HumanMatteVideoTakeArtifactType", "AAECAwQFBgcICQoLDA0ODw=="),
                    matte("HumanMatteStillTakeArtifactType", "EBESExQVFhcYGRobHB0eHw==")}),
       depFile(0, ".mp4")},
      {Json::array({matte("HumanMatteStillTakeArtifactType", "EBESExQVFhcYGRobHB0eHw=="),
                    matte("HumanMatteVideoTakeArtifactType", "AAECAwQFBgcICQoLDA0ODw==")}),
       depFile(16, ".png")},
      // A matte whose checksum names no file is passed over.
      {Json::array({matte("HumanMatteVideoTakeArtifactType", "not Base64!"),
                    matte("HumanMatteStillTakeArtifactType", "EBESExQVFhcYGRobHB0eHw==")}),
       depFile(16, ".png")},
      {Json::array({matte("HumanMatteVideoTakeArtifactType", "")}), "none"},
  };
  // The same results are expected for a still, a video and a placeholder take: a still take with a
  // video matte gets .mp4, so the take type plays no part.
  for (const Json& base :
       {fakes::stillTakeJson(1), fakes::videoTakeJson(2),
        withType(Json{{"placeholder_type", "StillARTakePlaceholderType"}, {"take_type_key", "PlaceholderTakeType"}})}) {
    for (const auto& c : cases) {
      Json json = base;
      json["artifacts"] = c.artifacts;
      EXPECT_EQ(shown(Take::fromJson(json).getHumanMattePath("/deps/")), c.expected) << json.dump();
    }
  }
}

// Two outcomes are kept apart: a file that the take could have but lacks gives no path, while a
// take type that has no such file raises an error carrying the text form of that type.
TEST(Take, KindsWithoutAFileRaiseUnhandled) {
  const Take placeholder = Take::fromJson(
      withType(Json{{"placeholder_type", "StillARTakePlaceholderType"}, {"take_type_key", "PlaceholderTakeType"}}));
  const Take unknown = Take::fromJson(withType(Json{{"take_type_key", "LidarTakeType"}}));
  const Take still = Take::fromJson(fakes::stillTakeJson(1));
  const QString deps = "/deps/";
  const std::string placeholderText =
      "unhandled TakeType.placeholderTakeType(placeholderType: TakePlaceholderType.stillAr())";
  const std::string unknownText = "unhandled TakeType.unknownTakeType()";
  // The pairs hold pointers, so the loop works on the takes above without copying them.
  for (const auto& [take, text] : {std::pair{&placeholder, placeholderText}, std::pair{&unknown, unknownText}}) {
    // A plain reference for the lambdas, since C++17 does not let a lambda capture a structured
    // binding such as take.
    const Take& t = *take;
    EXPECT_EQ(raised([&] { (void)t.getFrameData(deps); }), text);
    EXPECT_EQ(raised([&] { (void)t.getBackplatePath(deps); }), text);
    EXPECT_EQ(raised([&] { (void)t.getBackplateAudioPath(deps); }), text);
    EXPECT_EQ(raised([&] { (void)t.getDepthPath(deps, true); }), text);
    EXPECT_EQ(raised([&] { (void)t.getHumanDepthPath(deps); }), text);
    // The matte is found through the artifacts and not the take type, so this getter has nothing
    // to raise.
    EXPECT_EQ(raised([&] { (void)t.getHumanMattePath(deps); }), "no failure");
  }
  // A still take never has an audio file, so this raises as well, although the take's other
  // getters return paths.
  const std::string audio = raised([&] { (void)still.getBackplateAudioPath(deps); });
  // Compares only the start, because the message goes on with all the fields of the still type.
  EXPECT_EQ(audio.rfind("unhandled TakeType.stillARTakeType(frameDataChecksum: ", 0), 0u) << audio;
  // The message includes download URLs, so their signatures must be cut here just as in the text
  // form, or they would end up wherever the error is printed.
  EXPECT_EQ(audio.find("Signature"), std::string::npos) << audio;
}

}  // namespace take_record_test
