/*
 * Describes a render's purpose as one alternative of a closed set, with the frames it concerns
 * stored inside that alternative. Factories build the alternatives from frame numbers and pass
 * them through unchecked. A reader must first find out which kind is held, since single-frame
 * kinds have one index and a video has two.
 */
#pragma once

// What a cloud render produces and which frames of its take it covers, chosen by "render_type_key".

#include <cstdint>
#include <string_view>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"

namespace vorlane {

struct ThumbnailRenderType {
  static constexpr std::string_view kName = "thumbnail", kText = "ThumbnailRenderType";
  std::int64_t frameIndex = 0;

  VORLANE_RECORD_FIELDS
};
// Has the same single field as the thumbnail and test kinds, so only the kind tells them apart.
struct StillRenderType {
  static constexpr std::string_view kName = "still", kText = "StillRenderType";
  std::int64_t frameIndex = 0;

  VORLANE_RECORD_FIELDS
};
// No bound is checked: the end may lie before the start, and neither against the take's frames.
struct VideoRenderType {
  static constexpr std::string_view kName = "video", kText = "VideoRenderType";
  std::int64_t frameStart = 0;
  std::int64_t frameEnd = 0;

  VORLANE_RECORD_FIELDS
};
struct TestRenderType {
  static constexpr std::string_view kName = "test", kText = "TestRenderType";
  std::int64_t frameIndex = 0;

  VORLANE_RECORD_FIELDS
};
struct UnknownRenderType {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

class RenderType : public record::RecordUnion<RenderType, ThumbnailRenderType, StillRenderType, VideoRenderType,
                                              TestRenderType, UnknownRenderType> {
 public:
  static constexpr std::string_view kName = "RenderType";
  static constexpr std::string_view kKey = "render_type_key";
  VORLANE_RECORD_UNION(RenderType)

  static RenderType thumbnail(std::int64_t frameIndex) { return ThumbnailRenderType{frameIndex}; }
  static RenderType still(std::int64_t frameIndex) { return StillRenderType{frameIndex}; }
  // Start comes before end, filled by position: video(10, 50) gives frameStart 10 and frameEnd 50.
  // Swapped arguments compile and are kept as given.
  static RenderType video(std::int64_t frameStart, std::int64_t frameEnd) {
    return VideoRenderType{frameStart, frameEnd};
  }
  static RenderType test(std::int64_t frameIndex) { return TestRenderType{frameIndex}; }
  static RenderType unknown() { return UnknownRenderType{}; }
};

}  // namespace vorlane
