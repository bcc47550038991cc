/*
 * Pins the plain value types behind the asset dialog: when a form may be submitted, how states
 * print, how they compare and hash, and which file names count as models. No container or
 * controller is involved; the tests build values directly and check them, often from tables whose
 * name column labels a failing row. Variations of a form start from completeForm() and go through
 * copyWith, so a row shows just what differs from a form that passes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/state/asset_upload/models/asset_upload_dialog_state.h"
#include "app/state/asset_upload/models/asset_upload_state.h"
#include "app/state/asset_upload/models/image_update_state.h"

using namespace vorlane;

namespace {

// The smallest form the tests expect canCreate() to accept: a name and a finished source upload.
// Everything else keeps its default, including the thumbnail switch, which is off.
AssetUploadDialogFormState completeForm() {
  AssetUploadDialogFormState f;
  f.name = "Chair";
  f.assetSrcUploadState =
      AssetSrcUploadState::assetSrcUploadComplete("slot-1", "/f/chair.glb", AssetSrcUploadFileType::glb());
  return f;
}

}  // namespace

TEST(AssetDialogForm, CanCreateTakesSixDigitColoursOnly) {
  const ImageUploadState done = ImageUploadState::uploadComplete("/f/t.png", "slot-t");
  struct Case {
    const char* name;
    AssetUploadDialogFormState form;
    bool expected;
  };
  // Each call starts from a new completeForm(), so rows do not influence each other, and a field
  // left out of the changes keeps the form's value.
  const auto with = [](AssetUploadDialogFormChanges c) { return completeForm().copyWith(std::move(c)); };
  // With the switch off, neither colour nor thumbnail is asked for. With it on, the colour must be
  // # and six hex digits in either case with nothing after them, so #abc, A1B2C3 and #A1B2C3
  // followed by a blank or line break fail, and the thumbnail upload must be complete. The last
  // two rows show that the name and the source upload count even with the switch off.
  const std::vector<Case> cases = {
      {"initial form", AssetUploadDialogFormState{}, false},
      {"switch off, no colour, no description", completeForm(), true},
      {"switch on, upper-case six digits",
       with({.backgroundHex = std::optional<std::string>("#A1B2C3"),
             .thumbnailEnabled = true,
             .thumbnailUploadState = done}),
       true},
      {"switch on, lower-case six digits",
       with({.backgroundHex = std::optional<std::string>("#a1b2c3"),
             .thumbnailEnabled = true,
             .thumbnailUploadState = done}),
       true},
      {"three digits",
       with({.backgroundHex = std::optional<std::string>("#abc"),
             .thumbnailEnabled = true,
             .thumbnailUploadState = done}),
       false},
      {"no hash",
       with({.backgroundHex = std::optional<std::string>("A1B2C3"),
             .thumbnailEnabled = true,
             .thumbnailUploadState = done}),
       false},
      {"trailing blank",
       with({.backgroundHex = std::optional<std::string>("#A1B2C3 "),
             .thumbnailEnabled = true,
             .thumbnailUploadState = done}),
       false},
      {"trailing line break",
       with({.backgroundHex = std::optional<std::string>("#A1B2C3\n"),
             .thumbnailEnabled = true,
             .thumbnailUploadState = done}),
       false},
      {"absent colour", with({.thumbnailEnabled = true, .thumbnailUploadState = done}), false},
      {"thumbnail uploading",
       with({.backgroundHex = std::optional<std::string>("#A1B2C3"),
             .thumbnailEnabled = true,
             .thumbnailUploadState = ImageUploadState::uploading("/f/t.png", 0.5)}),
       false},
      {"thumbnail failed",
       with({.backgroundHex = std::optional<std::string>("#A1B2C3"),
             .thumbnailEnabled = true,
             .thumbnailUploadState = ImageUploadState::fileLoaded("/f/t.png", "Exception: x")}),
       false},
      {"thumbnail waiting", with({.backgroundHex = std::optional<std::string>("#A1B2C3"), .thumbnailEnabled = true}),
       false},
      {"empty name", with({.name = std::optional<std::string>("")}), false},
      {"source uploading",
       with({.assetSrcUploadState =
                 AssetSrcUploadState::assetSrcUploading("slot-1", "/f/c.glb", AssetSrcUploadFileType::glb(), 0.9)}),
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.form.canCreate(), c.expected) << c.name;
}

TEST(AssetDialogForm, TextFormsReadNullForAbsentValues) {
  const Instant t = Instant::fromCivil(2026, 3, 4, 5, 6, 7);
  EXPECT_EQ(ImageUploadState::waiting().toString(), "ImageUploadState.waiting()");
  EXPECT_EQ(AssetSrcUploadState::assetSrcLoaded("/f/a.zip", AssetSrcUploadFileType::blendZip(),
                                                AssetSrcUploadError::srcUploadFailure("boom", t))
                .toString(),
            "AssetSrcUploadState.assetSrcLoaded(srcFilePath: /f/a.zip, srcFileType: AssetSrcUploadFileType.blendZip(), "
            "error: AssetSrcUploadError.srcUploadFailure(message: boom, timestamp: " +
                t.toText() + "))");
  // Three kinds of nothing read differently: the empty slot uid prints no characters, the absent
  // error prints null, and a progress of 0 prints 0.0.
  EXPECT_EQ(AssetSrcUploadState::assetSrcUploading("", "/f/a.glb", AssetSrcUploadFileType::glb(), 0).toString(),
            "AssetSrcUploadState.assetSrcUploading(srcUploadSlotUid: , srcFilePath: /f/a.glb, srcFileType: "
            "AssetSrcUploadFileType.glb(), error: null, progress: 0.0)");
  // Spells out the default form, so a changed default or a reordered field breaks this text.
  EXPECT_EQ(
      AssetUploadDialogFormState{}.toString(),
      "AssetUploadDialogFormState(name: null, description: null, backgroundHex: null, tags: null, licenseType: null, "
      "published: false, thumbnailEnabled: false, thumbnailUploadState: ImageUploadState.waiting(), bannerUploadState: "
      "ImageUploadState.waiting(), assetSrcUploadState: AssetSrcUploadState.waitingForAssetSrcFile(error: null), "
      "composableCreationState: ComposableCreationState.waitingForComposableCreation())");
  EXPECT_EQ(ImageUpdateType::thumbnail().toString(), "ImageUpdateType.thumbnail()");
  EXPECT_EQ(ImageUpdateType::thumbnail().resolution(), "512 x 512");
  EXPECT_EQ(AssetUploadState().toString(), "AssetUploadState.uninitialized()");
  EXPECT_EQ(
      AssetUploadState(asset_upload_state::Uploading{"/f/a.usdz", 0.25, AssetUploadFileType::usdz()}).toString(),
      "AssetUploadState.uploading(srcFilePath: /f/a.usdz, progress: 0.25, srcFileType: AssetUploadFileType.usdz())");
  EXPECT_EQ(ImageUpdateState(image_update_state::Waiting{ImageUploadError(image_upload_error::InvalidThumbnailFile{t})})
                .toString(),
            "ImageUpdateState.waiting(error: ImageUploadError.invalidThumbnailFile(timestamp: " + t.toText() + "))");
}

TEST(AssetDialogForm, EqualityAndHashCoverEveryField) {
  const Instant t = Instant::fromCivil(2026, 3, 4);
  const auto glb = AssetSrcUploadFileType::glb();
  struct Pair {
    const char* name;
    AssetSrcUploadState a, b;
  };
  // The two sides of a row differ in what its name says. The timestamps are one second apart, so
  // two errors with the same message still count as different states.
  const std::vector<Pair> different = {
      {"progress", AssetSrcUploadState::assetSrcUploading("s", "/p", glb, 0.5),
       AssetSrcUploadState::assetSrcUploading("s", "/p", glb, 0.6)},
      {"timestamp", AssetSrcUploadState::waitingForAssetSrcFile(AssetSrcUploadError::srcUploadFailure("m", t)),
       AssetSrcUploadState::waitingForAssetSrcFile(
           AssetSrcUploadError::srcUploadFailure("m", t + std::chrono::seconds(1)))},
      {"variant", AssetSrcUploadState::assetSrcUploadComplete("s", "/p", glb),
       AssetSrcUploadState::assetSrcLoaded("/p", glb)},
      {"kind", AssetSrcUploadState::assetSrcLoaded("/p", glb),
       AssetSrcUploadState::assetSrcLoaded("/p", AssetSrcUploadFileType::usdz())},
  };
  for (const Pair& p : different) {
    EXPECT_NE(p.a, p.b) << p.name;
    // Unequal values may share a hash in general, so this asks more than a hash has to give. It
    // holds for these chosen pairs and catches a field left out of the hash.
    EXPECT_NE(p.a.hash(), p.b.hash()) << p.name;
  }
  const auto a = AssetSrcUploadState::assetSrcUploading("s", "/p", glb, 0.5);
  const auto b = AssetSrcUploadState::assetSrcUploading("s", "/p", glb, 0.5);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  // An empty description is a value and an absent one is not, so the two forms must hash
  // differently.
  EXPECT_NE(completeForm().hash(), completeForm().copyWith({.description = std::optional<std::string>("")}).hash());
}

TEST(AssetSourceKinds, ExtensionsAreComparedAsWrittenAndTakeTheLastDot) {
  struct Case {
    const char* name;
    std::optional<AssetUploadFileType> type;
  };
  // The text after the last dot of the file's own name decides. chair.blend.zip therefore counts
  // as a zip, x.glb.txt as no model, and the dot in the folder name a.glb is not looked at. In a
  // name such as .glb the leading dot does not start an extension.
  const std::vector<Case> cases = {
      {"/a/model.glb", AssetUploadFileType::glb()},
      {"/a/model.GLB", std::nullopt},
      {"/a/chair.blend", AssetUploadFileType::blender()},
      {"/a/chair.blend.zip", AssetUploadFileType::blendZip()},
      {"/a/x.zip", AssetUploadFileType::blendZip()},
      {"/a/x.usdz", AssetUploadFileType::usdz()},
      {"/a/.glb", std::nullopt},
      {"/a.glb/file", std::nullopt},
      {"/a/x.glb.txt", std::nullopt},
      {"/a/x.blend1", std::nullopt},
      {"noext", std::nullopt},
      {"/a/CHAIR.BLEND", std::nullopt},
      {"/a/x.Usdz", std::nullopt},
      {"/a/x.obj", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(AssetUploadFileType::fromFileName(c.name), c.type) << c.name;
  // The extension keeps its dot and its case; nothing is folded to lower case on the way.
  EXPECT_EQ(assetFileExtension("/p/image.PNG"), ".PNG");
  EXPECT_EQ(AssetUploadFileType::usdz().kind().fileClass, gql::GFileClass::asset_usdz);
  // Compares the characters of the C strings, where EXPECT_EQ would compare their addresses.
  EXPECT_STREQ(AssetSrcUploadFileType::blendZip().kind().slotField, "blend_zip_upload_slot_uid");
}
