// The render and export dialogs' plain rules: what is offered, what it costs, how files are named.

#include <gtest/gtest.h>

#include <QStringList>

#include "app/ui/record_menus/export_dialog_rules.h"
#include "app/ui/renders/render_dialog_rules.h"
#include "tests/support/take_json.h"

using namespace vorlane;
using namespace vorlane::scenes;

namespace dialog_rules_test {
namespace {

// Each test runs a table of cases through the dialogs' free functions and compares plain values,
// so no window, container or cloud is started. Takes are parsed from fake JSON with
// Take::fromJson, and a case then changes one thing, either in the JSON before parsing or on the
// parsed object. Render rules cover resolutions, frame counts and affordability; export rules
// cover which rows are listed and how a prefix, a suffix and a source path become a file name.
// SCOPED_TRACE names the failing row, because the rows share one loop body.
Take takeOf(Json json) { return Take::fromJson(json); }

// The take is passed by value, so the caller's take stays as it was and can serve every row. Only
// the height changes, which leaves height as the one difference between the cases.
Take withBackplateHeight(Take take, std::int64_t y) {
  take.frameSettings.backplateResolution.y = y;
  return take;
}

// The count is written into the JSON before parsing, so 0 and -3 also have to pass through
// Take::fromJson unchanged.
Take videoWithFrames(std::int64_t frames) {
  Json json = fakes::videoTakeJson(7);
  json["take_type"]["frame_count"] = frames;
  return takeOf(json);
}

// Comparing whole label lists checks content, order and length in one expectation.
QStringList labelsOf(const std::vector<ResolutionChoice>& choices) {
  QStringList out;
  for (const auto& c : choices) out << c.label;
  return out;
}

// The limit is strict and looks at the backplate's height: 1920 still gives two choices, 1921
// gives four.
TEST(RenderDialogRules, HigherResolutionsOnlyAboveA1920Backplate) {
  const Take still = takeOf(fakes::stillTakeJson(1));
  const struct {
    std::int64_t y;
    QStringList labels;
  } cases[] = {
      {1080, {"720p", "1080p"}},
      {1920, {"720p", "1080p"}},
      {1921, {"720p", "1080p", "2K", "4K"}},
      {2160, {"720p", "1080p", "2K", "4K"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.y);
    EXPECT_EQ(labelsOf(offeredResolutions(withBackplateHeight(still, k.y))), k.labels);
  }
  // The labels are only display text, so the keys behind the two extra choices are checked on
  // their own. 2K comes before 4K.
  const auto high = offeredResolutions(withBackplateHeight(still, 1921));
  EXPECT_EQ(high[2].key, RendererResolutionKey::renderResolution2k());
  EXPECT_EQ(high[3].key, RendererResolutionKey::renderResolution4k());
  const auto outputs = offeredOutputTypes();
  // This must be an ASSERT: the lines below index both entries.
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(outputs[0].label, "Single-pass");
  EXPECT_EQ(outputs[0].format, RendererFrameFileFormat::png());
  EXPECT_EQ(outputs[1].label, "Multi-pass");
  EXPECT_EQ(outputs[1].format, RendererFrameFileFormat::openExrMultiplayer());
}

// The still flag follows the take's kind, not its count: a video of 1 frame and a placeholder both
// report 1 frame, yet neither is a still. Rendering is refused only for the rows whose count is
// zero or below.
TEST(RenderDialogRules, FramesStillFlagAndWhetherATakeCanBeRendered) {
  Take placeholder = takeOf(fakes::stillTakeJson(3));
  // Only the type is swapped after parsing; the remaining fields are still those of a still take.
  placeholder.takeType = TakeType::placeholderTakeType(TakePlaceholderType(TakePlaceholderTypeVideoAr{}));
  Take unknown = takeOf(fakes::stillTakeJson(4));
  unknown.takeType = TakeType::unknownTakeType();
  const struct {
    const char* name;
    Take take;
    std::int64_t frames;
    bool still;
    bool renderable;
  } cases[] = {
      {"still", takeOf(fakes::stillTakeJson(1)), 1, true, true},
      {"video of 120", videoWithFrames(120), 120, false, true},
      {"video of 1", videoWithFrames(1), 1, false, true},
      {"video of 0", videoWithFrames(0), 0, false, false},
      {"video of -3", videoWithFrames(-3), -3, false, false},
      {"placeholder", placeholder, 1, false, true},
      {"unknown", unknown, 1, false, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const RenderFrames f = renderFramesOf(k.take);
    // A negative count is passed on as it is: -3 stays -3 rather than becoming 0, and
    // takeCanBeRendered does the refusing.
    EXPECT_EQ(f.frames, k.frames);
    EXPECT_EQ(f.still, k.still);
    EXPECT_EQ(takeCanBeRendered(k.take), k.renderable);
  }
}

// An estimate equal to the balance is refused, so 30 against 30 fails and 30 against 31 passes. By
// the same rule a cost of 0 with a balance of 0 is refused. With no estimate the text is "-" and
// no balance is enough, not even 1000.
TEST(RenderDialogRules, AffordableOnlyStrictlyBelowTheBalance) {
  const struct {
    std::optional<std::int64_t> estimate;
    std::int64_t balance;
    bool affordable;
    const char* text;
  } cases[] = {
      {30, 31, true, "30"}, {30, 30, false, "30"}, {31, 30, false, "31"},
      {0, 0, false, "0"},   {1, 0, false, "1"},    {std::nullopt, 1000, false, "-"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.balance);
    EXPECT_EQ(isAffordable(k.estimate, k.balance), k.affordable);
    EXPECT_EQ(estimateText(k.estimate), k.text);
  }
}

// Label and listing are separate answers: the hidden kinds still have a label, and only
// isExportableArtifact keeps them out of the dialog.
TEST(ExportDialogRules, ArtifactRowsHideStreamsThumbnailAndUnknown) {
  const struct {
    RenderArtifactType type;
    const char* label;
    bool listed;
  } cases[] = {
      {RenderArtifactType::video(), "Video", true},
      {RenderArtifactType::stabilizedVideo(), "Stabilized Video", true},
      {RenderArtifactType::proresVideo(), "Prores Video", true},
      {RenderArtifactType::beautyPass(), "Beauty Pass", true},
      {RenderArtifactType::beautyPassOptimized(), "Beauty Pass Optimized", true},
      {RenderArtifactType::beautyPass1K(), "Beauty Pass 1K", true},
      {RenderArtifactType::beautyPass512(), "Beauty Pass 512", true},
      {RenderArtifactType::multilayerExrFrame(), "Multilayer EXR Frame", true},
      {RenderArtifactType::multilayerExrFramesZip(), "Multilayer EXR Frames Zip", true},
      {RenderArtifactType::audioMixdownLinearPcm(), "Audio Mixdown Linear PCM", true},
      {RenderArtifactType::blendZip(), "Blend Zip", true},
      {RenderArtifactType::blendZst(), "Blend Zst", true},
      {RenderArtifactType::master(), "Master", false},
      {RenderArtifactType::hlsHq(), "HLS HQ", false},
      {RenderArtifactType::hls720pNoAudio(), "HLS 720p No Audio", false},
      {RenderArtifactType::stabilizedHlsHq(), "Stabilized HLS HQ", false},
      {RenderArtifactType::thumbnail(), "Thumbnail", false},
      {RenderArtifactType::unknown(), "Unknown", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.label);
    EXPECT_EQ(artifactRowLabel(k.type), k.label);
    EXPECT_EQ(isExportableArtifact(k.type), k.listed);
  }
}

// One expected row. The suffix brings its own leading hyphen and trailing dot, so a target name
// only needs the prefix before it and the extension after it.
struct OptionRow {
  ExportCaptureDataOptions option;
  const char* label;
  const char* suffix;
};

TEST(ExportDialogRules, TakeOptionsFollowTheRecordAndSkipWhatItsKindCannotHave) {
  Json stillNoDepth = fakes::stillTakeJson(2);
  // The key stays in the JSON with a null value, and a null download URL is what removes the row.
  stillNoDepth["take_type"]["still_ar_depth_download_url"] = nullptr;
  stillNoDepth["take_type"]["still_ar_human_depth_download_url"] = nullptr;
  Json videoNoAudio = fakes::videoTakeJson(5);
  videoNoAudio["take_type"]["video_ar_audio_download_url"] = nullptr;
  Json withMatte = fakes::stillTakeJson(6);
  // The matte is not a field of take_type: it is found by its type key in the artifacts list. Its
  // row goes between Human Depth and Frame Data.
  withMatte["artifacts"] =
      Json::array({Json{{"download_url", "https://cdn.example/m.png?Expires=1&Signature=s&Key-Pair-Id=K"},
                        {"download_expire", "2030-01-01T00:00:00.000Z"},
                        {"checksum", "QEFCQ0RFRkdISUpLTE1OTw=="},
                        {"artifact_type", Json{{"type_key", "HumanMatteStillTakeArtifactType"}}}}});
  Take placeholder = takeOf(fakes::stillTakeJson(3));
  placeholder.takeType = TakeType::placeholderTakeType(TakePlaceholderType(TakePlaceholderTypeVideoAr{}));
  Take unknown = takeOf(fakes::stillTakeJson(4));
  unknown.takeType = TakeType::unknownTakeType();

  using O = ExportCaptureDataOptions;
  // Declared in the order the dialog shows them, which the expected lists below keep, since rows
  // are compared by index.
  const OptionRow backplate{O::backplate, "Backplate", "-backplate."};
  const OptionRow audio{O::backplateAudio, "Backplate Audio", "-backplate_audio."};
  const OptionRow depth{O::depth, "Depth", "-depth."};
  const OptionRow humanDepth{O::humanDepth, "Human Depth", "-human_depth."};
  const OptionRow matte{O::humanMatte, "Human Matte", "-human_matte."};
  const OptionRow frameData{O::frameData, "Frame Data", "-frame_data."};
  const struct {
    const char* name;
    Take take;
    std::vector<OptionRow> rows;
  } cases[] = {
      {"still", takeOf(fakes::stillTakeJson(1)), {backplate, depth, humanDepth, frameData}},
      {"still without depths", takeOf(stillNoDepth), {backplate, frameData}},
      {"still with a matte", takeOf(withMatte), {backplate, depth, humanDepth, matte, frameData}},
      {"video", takeOf(fakes::videoTakeJson(4)), {backplate, audio, depth, humanDepth, frameData}},
      {"video without audio", takeOf(videoNoAudio), {backplate, depth, humanDepth, frameData}},
      {"placeholder", placeholder, {}},
      {"unknown", unknown, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Nothing creates this folder, so the options and their source paths are worked out from the
    // record, without a file having to exist.
    const auto options = takeExportOptions(k.take, "/deps/");
    // Stops before the loop, which indexes both lists with the same i.
    ASSERT_EQ(options.size(), k.rows.size());
    for (std::size_t i = 0; i < options.size(); ++i) {
      EXPECT_EQ(options[i].option, k.rows[i].option);
      EXPECT_EQ(options[i].label, k.rows[i].label);
      EXPECT_EQ(options[i].suffix, k.rows[i].suffix);
      // The source is optional and is dereferenced on the next line, so an empty one has to end
      // the test here.
      ASSERT_TRUE(options[i].source) << options[i].label.toStdString();
      EXPECT_TRUE(options[i].source->startsWith("/deps/"));
    }
    // The page is 150 high plus 45 for each row: four rows give 330, and a take with no options
    // gives 150.
    EXPECT_EQ(takeExportPageHeight(static_cast<int>(options.size())), 150 + 45 * static_cast<int>(k.rows.size()));
  }
}

// The open scene's current name is used only when its id matches the record's, as 40 does here;
// otherwise the scene name stored in the record is used. "Big Kitchen" against "Kitchen" shows
// which one was taken. Spaces in a take's name become hyphens, while those in the scene's name
// stay.
TEST(ExportDialogRules, PrefixesNameTheRecordsOwnSceneUnlessItIsTheOpenOne) {
  Composable kitchen;
  kitchen.id = 40;
  kitchen.name = "Big Kitchen";
  Composable other;
  other.id = 99;
  other.name = "Garage";
  Take unnamed = takeOf(fakes::stillTakeJson(1));  // composable 40, scene "Kitchen"
  unnamed.sequenceNumber = 3;
  Take named = unnamed;
  named.name = "My best take";
  // The scene id is handed to renderExportPrefix separately. With no id there is nothing to match,
  // so the stored scene name is used even while a scene is open.
  Render render;
  render.sceneName = "Kitchen";
  render.takeSequenceNumber = 3;
  render.contentVersion = 2;

  const struct {
    const char* name;
    std::string prefix;
    std::string expected;
  } cases[] = {
      {"take, its scene open", takeExportPrefix(unnamed, kitchen), "Big Kitchen_Take-3"},
      {"take, named", takeExportPrefix(named, kitchen), "Big Kitchen_My-best-take"},
      {"take, no scene open", takeExportPrefix(unnamed, std::nullopt), "Kitchen_Take-3"},
      {"take, another scene open", takeExportPrefix(unnamed, other), "Kitchen_Take-3"},
      {"render, its scene open", renderExportPrefix(render, 40, kitchen), "Big Kitchen_take 3_render v2"},
      {"render, no scene open", renderExportPrefix(render, 40, std::nullopt), "Kitchen_take 3_render v2"},
      {"render, another scene open", renderExportPrefix(render, 40, other), "Kitchen_take 3_render v2"},
      {"render, its scene unknown", renderExportPrefix(render, std::nullopt, kitchen), "Kitchen_take 3_render v2"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.prefix, k.expected);
  }
}

// The extension is looked for in the file name only, so the dot in the folder "v1.2" does not
// count and the name ends in a bare dot. Slashes become underscores and so do leading dots:
// "../../etc" turns into "___.._etc", two for the dots and one for the slash, with the later dots
// kept.
TEST(ExportDialogRules, TargetNamesStayInsideTheChosenFolder) {
  const struct {
    std::string prefix;
    const char* suffix;
    const char* source;
    const char* expected;
  } cases[] = {
      {"Kitchen_Take-3", "-backplate.", "/deps/0a1b[Vorlane].mp4", "Kitchen_Take-3-backplate.mp4"},
      {"Kitchen_Take-3", "-depth.", "/deps/0a1b[Vorlane].zip", "Kitchen_Take-3-depth.zip"},
      {"Kitchen_Take-3", "-frame_data.", "/deps/v1.2/noextension", "Kitchen_Take-3-frame_data."},
      {"../../etc_<b>x</b>", "-backplate.", "/deps/a.png", "___.._etc_<b>x<_b>-backplate.png"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.prefix);
    const QString name = takeExportTargetName(k.prefix, k.suffix, k.source);
    EXPECT_EQ(name, k.expected);
    // Without a slash the name cannot lead into another folder when it is joined to the chosen
    // one.
    EXPECT_FALSE(name.contains('/'));
  }
}

}  // namespace
}  // namespace dialog_rules_test
