#pragma once

// How a take was framed, for the compositing in Blender.

#include <cstdint>
#include <string_view>

#include "app/data_models/common/value_record.h"
#include "app/data_models/three_d_interface/blender_helpers_jdi/data_classes/jdi_value_unions.h"

namespace vorlane {

struct JdiVector2Int {
  std::int64_t x = 0;
  std::int64_t y = 0;

  static constexpr std::string_view kName = "JdiVector2Int";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_WRITTEN_RECORD(JdiVector2Int)
};

struct JdiFrameSettings {
  JdiVector2Int backplateResolution{};
  JdiTakeOrientation orientation{};
  JdiTakeOrientationCaptureDirection orientationCaptureDirection{};
  JdiVector2Int aspectRatio{};
  double animationTimeOffset = 0.0;
  std::int64_t frameRate = 0;
  // The layout of these settings that the add-ons read.
  std::int64_t inputVersion = 1;

  static constexpr std::string_view kName = "JdiFrameSettings";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_WRITTEN_RECORD(JdiFrameSettings)
};

}  // namespace vorlane
