/*
 * Ties the framing values of a take to their JSON keys. The integer pair is a record of its own
 * and serves twice, for the backplate resolution and for the aspect ratio.
 */
#include "app/data_models/three_d_interface/blender_helpers_jdi/data_classes/jdi_frame_settings.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto JdiVector2Int::fields() {
  return std::tuple{record::field("x", &JdiVector2Int::x), record::field("y", &JdiVector2Int::y)};
}
VORLANE_DEFINE_WRITTEN_RECORD(JdiVector2Int)

constexpr auto JdiFrameSettings::fields() {
  // None of these members is optional, so settings left untouched still carry values: 0 for the
  // frame rate and 1 for the input version. The aspect ratio stays two whole numbers, not one
  // quotient.
  return std::tuple{record::field("backplate_resolution", &JdiFrameSettings::backplateResolution),
                    record::field("orientation", &JdiFrameSettings::orientation),
                    record::field("orientation_capture_direction", &JdiFrameSettings::orientationCaptureDirection),
                    record::field("aspect_ratio", &JdiFrameSettings::aspectRatio),
                    record::field("animation_time_offset", &JdiFrameSettings::animationTimeOffset),
                    record::field("frame_rate", &JdiFrameSettings::frameRate),
                    record::field("input_version", &JdiFrameSettings::inputVersion)};
}
VORLANE_DEFINE_WRITTEN_RECORD(JdiFrameSettings)

}  // namespace vorlane
