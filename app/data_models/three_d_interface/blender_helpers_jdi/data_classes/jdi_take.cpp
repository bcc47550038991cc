/*
 * Ties a take to its JSON keys, joining file paths, frame settings, the optional sky capture and
 * the lighting numbers in one record. The nested records and the fixed choices come from their own
 * headers, so their keys and texts are changed there and not here.
 */
#include "app/data_models/three_d_interface/blender_helpers_jdi/data_classes/jdi_take.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto JdiTake::fields() {
  // Keys are the snake_case form of the member names, and renaming a member does not change its
  // key. The depth, human and environment entries, the sky capture, overrides, clip frame count
  // and experimental features are optional. The exposure and light numbers are not: left unset,
  // they count as 0.0 and not as missing.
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
VORLANE_DEFINE_WRITTEN_RECORD(JdiTake)

}  // namespace vorlane
