/*
 * Checks the wire texts of renderer resolutions and frame file formats with tables that pair a
 * text with the key it must read to. Each text is read, compared with the key, then written back,
 * so one row covers both directions. Texts outside the known set read as the unknown key instead
 * of failing.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/data_models/renders/renderer_settings.h"
#include "app/utils/json.h"

using namespace vorlane;

TEST(RendererSettings, ResolutionsAndFrameFormatsByExactText) {
  // Matching is exact: a lower-case first letter or "4K" in place of "4k" is enough to land on
  // unknown.
  const std::pair<const char*, RendererResolutionKey> resolutions[] = {
      {"RenderResolution720", RendererResolutionKey::renderResolution720()},
      {"RenderResolution1080", RendererResolutionKey::renderResolution1080()},
      {"RenderResolution4k", RendererResolutionKey::renderResolution4k()},
      {"RenderResolution2k", RendererResolutionKey::renderResolution2k()},
      {"RenderResolution8k", RendererResolutionKey::unknown()},
      {"renderResolution720", RendererResolutionKey::unknown()},
      {"RenderResolution4K", RendererResolutionKey::unknown()},
      {"", RendererResolutionKey::unknown()},
  };
  for (const auto& [text, key] : resolutions) {
    const auto read = RendererResolutionKey::rendererResolutionKeyFromString(text);
    EXPECT_EQ(read, key) << text;
    EXPECT_EQ(read.hash(), key.hash()) << text;
    // The unknown key does not keep what it was read from: "RenderResolution8k" is written back as
    // "UnknownRendererResolution".
    const std::string written = key == RendererResolutionKey::unknown() ? "UnknownRendererResolution" : text;
    EXPECT_EQ(RendererResolutionKey::rendererResolutionKeyToString(read), written);
    EXPECT_EQ(read.value(), written);
  }
  EXPECT_EQ(RendererResolutionKey::renderResolution2k().toString(), "RendererResolutionKey.renderResolution2k()");
  EXPECT_NE(RendererResolutionKey::renderResolution2k(), RendererResolutionKey::renderResolution4k());

  // The factory says Multiplayer while its wire text says Multilayer. The wire text decides, so
  // "OpenExrMultiplayerRenderBatchFrameFormatType" reads as unknown.
  const std::pair<const char*, RendererFrameFileFormat> formats[] = {
      {"PngRenderBatchFrameFormatType", RendererFrameFileFormat::png()},
      {"OpenExrRenderBatchFrameFormatType", RendererFrameFileFormat::openExr()},
      {"OpenExrMultilayerRenderBatchFrameFormatType", RendererFrameFileFormat::openExrMultiplayer()},
      {"OpenExrMultiplayerRenderBatchFrameFormatType", RendererFrameFileFormat::unknown()},
      {"pngRenderBatchFrameFormatType", RendererFrameFileFormat::unknown()},
      {"JpegRenderBatchFrameFormatType", RendererFrameFileFormat::unknown()},
  };
  for (const auto& [text, format] : formats) {
    const auto read = RendererFrameFileFormat::rendererFrameFileFormatFromString(text);
    EXPECT_EQ(read, format) << text;
    const std::string written =
        format == RendererFrameFileFormat::unknown() ? "UnknownRenderBatchFrameFormatType" : text;
    EXPECT_EQ(read.value(), written);
  }
  EXPECT_EQ(RendererFrameFileFormat::openExrMultiplayer().toString(), "RendererFrameFileFormat.openExrMultiplayer()");

  // As record members: one text each, and a discriminator of another type fails.
  EXPECT_EQ(RendererFrameFileFormat::fromJsonStringList(Json::parse(R"(["PngRenderBatchFrameFormatType","X"])")),
            (std::vector{RendererFrameFileFormat::png(), RendererFrameFileFormat::unknown()}));
  // The number 720 is neither converted to text nor mapped to unknown, unlike the unrecognised
  // string "X" above.
  EXPECT_THROW(RendererResolutionKey::fromJsonStringList(Json::parse(R"([720])")), JsonReadError);
}
