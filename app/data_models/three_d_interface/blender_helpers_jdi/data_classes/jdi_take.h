#pragma once

// One take, ready for compositing in Blender: the files on the local disk, its kind, framing,
// sky capture and the lighting values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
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
  static constexpr auto fields() {
    return std::tuple{
        record::field("uid", &JdiTake::uid),
        record::field("frame_data_path", &JdiTake::frameDataPath),
        record::field("backplate_path", &JdiTake::backplatePath),
        record::field("depth_path", &JdiTake::depthPath),
        record::field("human_depth_path", &JdiTake::humanDepthPath),
        record::field("human_matte_path", &JdiTake::humanMattePath),
        record::field("human_occlusion_type", &JdiTake::humanOcclusionType),
        record::field("compositor_filepath", &JdiTake::compositorFilepath),
        record::field("compositor_version", &JdiTake::compositorVersion),
        record::field("environment_hdri", &JdiTake::environmentHdri),
        record::field("environment_mesh_path", &JdiTake::environmentMeshPath),
        record::field("take_type", &JdiTake::takeType),
        record::field("frame_settings", &JdiTake::frameSettings),
        record::field("sequence_number", &JdiTake::sequenceNumber),
        record::field("ar_sky_capture_config", &JdiTake::arSkyCaptureConfig),
        record::field("value_overrides", &JdiTake::valueOverrides),
        record::field("composable_version_take_clip_frame_count", &JdiTake::composableVersionTakeClipFrameCount),
        record::field("exposure_offset", &JdiTake::exposureOffset),
        record::field("exposure_scale_value", &JdiTake::exposureScaleValue),
        record::field("direction_light_intensity", &JdiTake::directionLightIntensity),
        record::field("direct_sun_hdri_intensity_multiplier", &JdiTake::directSunHdriIntensityMultiplier),
        record::field("experimental_features", &JdiTake::experimentalFeatures)};
  }
  VORLANE_WRITTEN_RECORD(JdiTake)
};

}  // namespace vorlane
