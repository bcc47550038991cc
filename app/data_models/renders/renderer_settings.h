/*
 * Holds two independent choices, resolution and frame file format, each a union of tag structs
 * that is read from and written as one text. Reading goes through the FromString functions, which
 * end in an unknown alternative instead of an error, and value() gives the text to send. Both
 * classes follow the same pattern, so a new option needs a struct, a place in the union's list and
 * a factory.
 */
#pragma once

// The output choices of a render, each carried as one text: what the render dialog sends and what a
// render record says it was made with.

#include <string>
#include <string_view>

#include "app/data_models/common/record_union.h"

namespace vorlane {

// Variant and wire text differ only in the first letter, and only the wire text is recognised:
// "RenderResolution720" is read as 720, "renderResolution720" as unknown.
struct RendererResolution720 {
  static constexpr std::string_view kName = "renderResolution720", kText = "RenderResolution720";
};
struct RendererResolution1080 {
  static constexpr std::string_view kName = "renderResolution1080", kText = "RenderResolution1080";
};
struct RendererResolution4k {
  static constexpr std::string_view kName = "renderResolution4k", kText = "RenderResolution4k";
};
struct RendererResolution2k {
  static constexpr std::string_view kName = "renderResolution2k", kText = "RenderResolution2k";
};
// Its wire text says "RendererResolution" where the real sizes say "RenderResolution", so it can't
// be built from the same prefix.
struct RendererResolutionUnknown {
  static constexpr std::string_view kName = "unknown", kText = "UnknownRendererResolution";
};

// Options are listed as 720, 1080, 4k, 2k, which is not by size; don't take the position for a
// ranking.
class RendererResolutionKey
    : public record::TextUnion<RendererResolutionKey, RendererResolution720, RendererResolution1080,
                               RendererResolution4k, RendererResolution2k, RendererResolutionUnknown> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "RendererResolutionKey";

  static RendererResolutionKey renderResolution720() { return RendererResolution720{}; }
  static RendererResolutionKey renderResolution1080() { return RendererResolution1080{}; }
  static RendererResolutionKey renderResolution4k() { return RendererResolution4k{}; }
  static RendererResolutionKey renderResolution2k() { return RendererResolution2k{}; }
  static RendererResolutionKey unknown() { return RendererResolutionUnknown{}; }

  static std::string rendererResolutionKeyToString(const RendererResolutionKey& key) {
    // Copies the text into an owned string, so the result does not depend on the key's lifetime.
    return std::string(key.toJsonString());
  }
  // Exact texts only; anything else (other letter case too) is unknown.
  static RendererResolutionKey rendererResolutionKeyFromString(std::string_view text) { return fromJsonString(text); }
  // For a key made by renderResolution4k() this gives "RenderResolution4k", the text that
  // rendererResolutionKeyFromString reads back as the same key.
  std::string value() const { return rendererResolutionKeyToString(*this); }
};

struct RendererFrameFileFormatPng {
  static constexpr std::string_view kName = "png", kText = "PngRenderBatchFrameFormatType";
};
struct RendererFrameFileFormatOpenExr {
  static constexpr std::string_view kName = "openExr", kText = "OpenExrRenderBatchFrameFormatType";
};
// Multi-layer OpenEXR; the name is spelt as the callers know it.
struct RendererFrameFileFormatOpenExrMultiplayer {
  // The wire text is spelt "Multilayer" and the variant text "Multiplayer". Keep them apart: the
  // service's text is the one that is matched when reading.
  static constexpr std::string_view kName = "openExrMultiplayer", kText = "OpenExrMultilayerRenderBatchFrameFormatType";
};
struct RendererFrameFileFormatUnknown {
  static constexpr std::string_view kName = "unknown", kText = "UnknownRenderBatchFrameFormatType";
};

// OpenEXR appears as two separate options, so code that treats EXR output alike has to test for
// both.
class RendererFrameFileFormat
    : public record::TextUnion<RendererFrameFileFormat, RendererFrameFileFormatPng, RendererFrameFileFormatOpenExr,
                               RendererFrameFileFormatOpenExrMultiplayer, RendererFrameFileFormatUnknown> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "RendererFrameFileFormat";

  static RendererFrameFileFormat png() { return RendererFrameFileFormatPng{}; }
  static RendererFrameFileFormat openExr() { return RendererFrameFileFormatOpenExr{}; }
  static RendererFrameFileFormat openExrMultiplayer() { return RendererFrameFileFormatOpenExrMultiplayer{}; }
  static RendererFrameFileFormat unknown() { return RendererFrameFileFormatUnknown{}; }

  static std::string rendererFrameFileFormatToString(const RendererFrameFileFormat& format) {
    return std::string(format.toJsonString());
  }
  static RendererFrameFileFormat rendererFrameFileFormatFromString(std::string_view text) {
    // Matches the whole wire text: "PngRenderBatchFrameFormatType" gives png, while the short
    // "png" gives unknown.
    return fromJsonString(text);
  }
  std::string value() const { return rendererFrameFileFormatToString(*this); }
};

}  // namespace vorlane
