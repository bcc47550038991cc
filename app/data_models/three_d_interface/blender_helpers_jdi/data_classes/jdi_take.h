#pragma once

// One take, ready for compositing in Blender: the files on the local disk, its kind, framing,
// sky capture and the lighting values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_models/common/value_record.h"
#include "app/data_models/three_d_interface/blender_helpers_jdi/data_classes/jdi_ar_sky_capture_config.h"
#include "app/data_models/three_d_interface/blender_helpers_jdi/data_classes/jdi_frame_settings.h"
#include "app/data_models/three_d_interface/blender_helpers_jdi/data_classes/jdi_value_unions.h"
#include "app/data_models/three_d_interface/compositor_version.h"

namespace vorlane {

struct JdiTake {
  std::string uid{};
  std::string frameDataPath{};
  std::string backplatePath{};
  std::optional<std::string> depthPath{};
  std::optional<std::string> humanDepthPath{};
  std::optional<std::string> humanMattePath{};
  std::optional<JdiHumanOcclusionType> humanOcclusionType{};
  std::string compositorFilepath{};
  std::string compositorVersion{kCompositorVersion};
  // Relative to the folder of the asking blend file ("//...") or absolute.
  std::optional<std::string> environmentHdri{};
  std::optional<std::string> environmentMeshPath{};
  JdiTakeType takeType{};
  JdiFrameSettings frameSettings{};
  std::int64_t sequenceNumber = 0;
  std::optional<JdiArSkyCaptureConfig> arSkyCaptureConfig{};
  std::optional<JdiComposableValueOverrides> valueOverrides{};
  std::optional<std::int64_t> composableVersionTakeClipFrameCount{};
  double exposureOffset = 0.0;
  double exposureScaleValue = 0.0;
  double directionLightIntensity = 0.0;
  double directSunHdriIntensityMultiplier = 0.0;
  std::optional<std::vector<JdiTakeExperimentalFeature>> experimentalFeatures{};

  static constexpr std::string_view kName = "JdiTake";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_WRITTEN_RECORD(JdiTake)
};

}  // namespace vorlane
