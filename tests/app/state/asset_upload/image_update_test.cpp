/*
 * Checks how a background colour is chosen from a thumbnail's pixels, and the controller that
 * gives an existing version a new thumbnail. The palette tests call the functions directly, on
 * pixels or image files. The controller tests follow one path: a dropped PNG becomes FileLoaded
 * with its colour, then updateThumbnail() uploads the image to a slot and sends a mutation naming
 * that slot, ending in Updated or UpdateFailed. A drop has to come before an update; a failed
 * transfer can be tried again, while a failed mutation ends the path.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>

#include <string>
#include <vector>

#include "app/platform/image_palette.h"
#include "app/state/asset_upload/image_update_controller.h"
#include "tests/app/state/asset_upload/asset_cloud_fixture.h"
#include "tests/support/run_task.h"

using namespace vorlane;
using fakes::runTask;

namespace image_update_test {
namespace {

// Taken from the fake cloud's own data, so that the uid and content version agree with what the
// fake compares an update against. EXPECT is used because ASSERT returns without a value and does
// not compile in a function that has a result.
ComposableVersion seededThumbnailVersion() {
  QFile file(QStringLiteral(VORLANE_TEST_DATA_DIR "/../../tools/fake_cloud/data/composable_versions.json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  for (const Json& v : Json::parse(file.readAll().toStdString())) {
    if (v["id"] == 3301) return ComposableVersion::fromJson(v);
  }
  throw std::runtime_error("no seeded asset version");
}

// An exception thrown in the coroutine is kept in the task and comes out where it is awaited, so
// the try has to enclose runTask(). A task that succeeds gives "no failure", which makes a missing
// error show up as a plain mismatch.
std::string failureText(QCoro::Task<> task) {
  try {
    runTask(std::move(task));
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no failure";
}

struct ImageUpdate : ::testing::Test {
  fakes::AssetCloud env;
  std::vector<ImageUpdateState> seen;
  // The update type is part of the provider's key: the listener, holder() and state() have to pass
  // the same one to meet on the same state.
  state::Subscription sub = env.c().listen(imageUpdateProvider(ImageUpdateType::thumbnail()),
                                           [this](const auto&, const ImageUpdateState& s) { seen.push_back(s); });
  ImageUpdateController& holder() { return env.c().notifier(imageUpdateProvider(ImageUpdateType::thumbnail())); }
  const ImageUpdateState& state() { return env.c().read(imageUpdateProvider(ImageUpdateType::thumbnail())); }
  ComposableVersion version = seededThumbnailVersion();
};

}  // namespace

TEST(ThumbnailPalette, LightMutedThenMutedThenGrey) {
  struct Case {
    const char* name;
    QRgb first, second;
    std::string expected;
  };
  // The colours expected back are multiples of eight, so five bits a channel lose nothing: 168,
  // 184, 200 stays A8 B8 C8, and 96, 120, 136 stays 60 78 88. Where neither swatch exists the
  // result is the fixed grey #8E8E93.
  const std::vector<Case> cases = {
      // Only near-black and near-white pixels: no swatch at all.
      {"black and white", qRgb(0, 0, 0), qRgb(255, 255, 255), "#8E8E93"},
      // A light, dull blue-grey is the light muted swatch (quantised to five bits a channel).
      {"light muted", qRgb(168, 184, 200), qRgb(0, 0, 0), "#A8B8C8"},
      // A mid-lightness dull colour is only muted.
      {"muted", qRgb(96, 120, 136), qRgb(255, 255, 255), "#607888"},
      // A vibrant colour is neither.
      {"vibrant only", qRgb(0, 64, 255), qRgb(0, 0, 0), "#8E8E93"},
  };
  for (const Case& c : cases) {
    QImage image(40, 40, QImage::Format_ARGB32);
    for (int y = 0; y < 40; ++y) {
      // The left 20 columns take the first colour and the right 20 the second, 800 pixels of each.
      // PNG is lossless, so they are read back as they were set.
      for (int x = 0; x < 40; ++x) image.setPixel(x, y, x < 20 ? c.first : c.second);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("p.png");
    ASSERT_TRUE(image.save(path, "PNG"));
    EXPECT_EQ(thumbnailBackgroundHex(path.toStdString()), c.expected) << c.name;
  }
}

TEST(ThumbnailPalette, QuantisesLikeTheLibraryAndRefusesWhatIsNotAnImage) {
  // Many colours: boxes are split by the longest channel until sixteen remain.
  std::vector<QRgb> pixels;
  // 32 reds by 16 greens make 512 distinct colours, far more than sixteen boxes can hold, so
  // splitting has to take place.
  for (int r = 0; r < 256; r += 8) {
    for (int g = 0; g < 256; g += 16) pixels.push_back(qRgb(r, g, 128));
  }
  const ImagePalette palette = paletteFromPixels(pixels);
  EXPECT_LE(palette.swatches.size(), 16u);
  EXPECT_GE(palette.swatches.size(), 8u);
  int population = 0;
  for (const auto& s : palette.swatches) population += s.population;
  // Fewer than 512 is allowed, as near-black and near-white pixels make no swatch.
  EXPECT_LE(population, static_cast<int>(pixels.size()));
  // Red and green are equal and blue is largest, which puts the hue at exactly 240. Lightness is
  // the mean of the largest and smallest channel over 255: (142 + 147) / 510, about 0.567.
  const PaletteHsl grey = paletteHslOf(qRgb(0x8E, 0x8E, 0x93));
  EXPECT_NEAR(grey.h, 240.0f, 0.01f);
  EXPECT_NEAR(grey.l, (0x8E + 0x93) / 510.0f, 1e-4f);

  QTemporaryDir dir;
  QFile damaged(dir.filePath("bad.png"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  // A valid PNG signature with no image after it: the first bytes are right and decoding still
  // fails. That has to give the same PaletteError as a file that does not exist.
  damaged.write("\x89PNG\r\n\x1a\nnot really");
  damaged.close();
  EXPECT_THROW(thumbnailBackgroundHex(damaged.fileName().toStdString()), PaletteError);
  EXPECT_THROW(thumbnailBackgroundHex(dir.filePath("missing.png").toStdString()), PaletteError);
}

TEST_F(ImageUpdate, UpdatesTheVersionWithTheImageAndItsColour) {
  const QString png = env.writePng("thumb.png", qRgb(168, 184, 200), qRgb(168, 184, 200), {700, 500});
  runTask(holder().thumbnailDrop(png.toStdString()));
  // The colour is already there after the drop; the update sends it on.
  ASSERT_EQ(state(), ImageUpdateState(image_update_state::FileLoaded{png.toStdString(), "#A8B8C8", std::nullopt}));
  runTask(holder().updateThumbnail(version));
  ASSERT_EQ(state(), ImageUpdateState(image_update_state::Updated{png.toStdString(), "#A8B8C8", version}));

  const auto slotVars = env.variablesOf("CreateUploadSlot");
  ASSERT_EQ(slotVars.size(), 1u);
  EXPECT_NE(slotVars[0].find(R"("file_class":"asset_thumbnail")"), std::string::npos);
  const auto updates = env.variablesOf("UpdateComposableVersion");
  ASSERT_EQ(updates.size(), 1u);
  const Json vars = Json::parse(updates[0]);
  const std::string uploaded = vars["composable_version_in"]["composable_type_in"]["thumbnail_upload_slot_uid"];
  // The uid in the mutation has to name a slot that really received a file, not just one that was
  // created.
  EXPECT_TRUE(env.fake().uploadedKey(QString::fromStdString(uploaded)));
  EXPECT_EQ(updates[0],
            R"({"uid":")" + version.uid +
                R"(","composable_version_in":{"composable_type_in":{"composable_type_key":"AssetComposableType",)"
                R"("previous_content_version":)" +
                std::to_string(version.contentVersion) + R"(,"thumbnail_upload_slot_uid":")" + uploaded +
                R"(","background_hex":"#A8B8C8"}}})");
}

TEST_F(ImageUpdate, DropsAreCheckedAndAReplacedImageSendsNoColour) {
  runTask(holder().thumbnailDrop("/x/image.jpg"));
  const auto* waiting = state().as<image_update_state::Waiting>();
  ASSERT_TRUE(waiting && waiting->error && waiting->error->is<image_upload_error::InvalidThumbnailFile>());
  // With no file loaded there is nothing to send, so the call fails with "unhandled" and the state
  // it was made in.
  EXPECT_EQ(failureText(holder().updateThumbnail(version)), "unhandled " + state().toString());
  // A real PNG image whose extension is not written ".png" is refused all the same.
  runTask(holder().thumbnailDrop(env.writePng("image.PNG", qRgb(96, 120, 136), qRgb(96, 120, 136)).toStdString()));
  const auto* upper = state().as<image_update_state::Waiting>();
  ASSERT_TRUE(upper && upper->error && upper->error->is<image_upload_error::InvalidThumbnailFile>())
      << state().toString();

  const QString first = env.writePng("A.png", qRgb(96, 120, 136), qRgb(96, 120, 136));
  runTask(holder().thumbnailDrop(first.toStdString()));
  // With a file already loaded, a refused drop only adds the error and keeps the earlier image and
  // its colour. From Waiting, the same refusal leaves no file at all.
  runTask(holder().thumbnailDrop("/x/b.jpg"));
  const auto* kept = state().as<image_update_state::FileLoaded>();
  ASSERT_TRUE(kept && kept->error);
  EXPECT_EQ(kept->imageFilePath, first.toStdString());
  EXPECT_EQ(kept->backgroundHex, "#607888");

  // A transfer answered 500 leaves the file loaded with the status; another PNG clears the error
  // and the colour, and the update then carries no background_hex.
  runTask(holder().thumbnailDrop(first.toStdString()));
  env.fake().failNext("/_storage/upload", 1, 500);
  // rfind() with position 0 tests for a prefix. The thrown text goes on after the status, while
  // the message kept in the state ends there.
  EXPECT_EQ(failureText(holder().updateThumbnail(version)).rfind("Failed to upload thumbnail (500) ", 0), 0u);
  const auto* failed = state().as<image_update_state::FileLoaded>();
  ASSERT_TRUE(failed && failed->error);
  EXPECT_EQ(failed->error->as<image_upload_error::ThumbnailUploadFailure>()->message,
            "Failed to upload thumbnail (500)");

  const QString second = env.writePng("c.png", qRgb(96, 120, 136), qRgb(96, 120, 136));
  runTask(holder().thumbnailDrop(second.toStdString()));
  // This image has the same pixels that gave "#607888" on the first drop, and yet no colour: it is
  // worked out for a drop made from Waiting, not for one that replaces a loaded file.
  EXPECT_EQ(state(),
            ImageUpdateState(image_update_state::FileLoaded{second.toStdString(), std::nullopt, std::nullopt}));
  runTask(holder().updateThumbnail(version));
  EXPECT_TRUE(state().is<image_update_state::Updated>()) << state().toString();
  const auto updates = env.variablesOf("UpdateComposableVersion");
  // One update, although updateThumbnail() was called twice with a file loaded: the failed
  // transfer stopped the first call before its mutation.
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].find("background_hex"), std::string::npos);
}

TEST_F(ImageUpdate, AFailedMutationAlwaysEndsWithTheFixedText) {
  runTask(holder().thumbnailDrop(env.writePng("A.png", qRgb(96, 120, 136), qRgb(96, 120, 136)).toStdString()));
  ComposableVersion stale = version;
  stale.contentVersion += 7;  // the fake refuses an old content version with its own error
  // The caller gets the service's own text and code, whereas the state keeps the fixed message, so
  // the two must be checked separately.
  EXPECT_EQ(failureText(holder().updateThumbnail(stale)), "The version changed meanwhile (40920)");
  const auto* failed = state().as<image_update_state::UpdateFailed>();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->error.as<image_upload_error::ThumbnailUpdateFailure>()->message,
            "An unknown error occured during asset update.");
  EXPECT_EQ(failed->oldComposableVersion, stale);
  // The path ends in ".png", so it is the state that refuses it and not the file check.
  // UpdateFailed takes neither a new drop nor another update.
  EXPECT_EQ(failureText(holder().thumbnailDrop("/x/a.png")), "unhandled " + state().toString());
  EXPECT_EQ(failureText(holder().updateThumbnail(version)), "unhandled " + state().toString());
}

TEST_F(ImageUpdate, APaletteThatCannotBeComputedIsReported) {
  QFile damaged(env.cloud.files.filePath("bad.png"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("\x89PNG\r\n\x1a\ntruncated");
  damaged.close();
  // The failure is reported twice, thrown to the caller and kept as an error in Waiting. The file
  // does not count as loaded, even though its name passed the extension check.
  EXPECT_NE(failureText(holder().thumbnailDrop(damaged.fileName().toStdString())), "no failure");
  const auto* waiting = state().as<image_update_state::Waiting>();
  ASSERT_TRUE(waiting && waiting->error);
  EXPECT_TRUE(waiting->error->is<image_upload_error::FailedToCalculatePalette>());
}

}  // namespace image_update_test
