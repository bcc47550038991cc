/*
 * Ties the members of the sky capture records to their JSON keys. The capture nests the exposure
 * record under a key of its own, while the value overrides form a separate record that a take
 * carries beside the capture. In each case the field list comes first and the record's macro line
 * after it.
 */
#include "app/data_models/three_d_interface/blender_helpers_jdi/data_classes/jdi_ar_sky_capture_config.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

// The return type is deduced from the body, so code that calls fields() must stand below this
// definition.
constexpr auto JdiDeviceExposureConfig::fields() {
  return std::tuple{record::field("iso", &JdiDeviceExposureConfig::iso),
                    record::field("duration", &JdiDeviceExposureConfig::duration)};
}
VORLANE_DEFINE_WRITTEN_RECORD(JdiDeviceExposureConfig)

constexpr auto JdiArSkyCaptureConfig::fields() {
  // The sun vector, chromaticity, temperature and tint are optional members, so a capture can lack
  // those keys; the first two keys have plain members behind them.
  return std::tuple{record::field("device_exposure_config", &JdiArSkyCaptureConfig::deviceExposureConfig),
                    record::field("initial_forward_vector", &JdiArSkyCaptureConfig::initialForwardVector),
                    record::field("sun_direction_forward_vector", &JdiArSkyCaptureConfig::sunDirectionForwardVector),
                    record::field("chromaticity_x", &JdiArSkyCaptureConfig::chromaticityX),
                    record::field("chromaticity_y", &JdiArSkyCaptureConfig::chromaticityY),
                    record::field("temperature", &JdiArSkyCaptureConfig::temperature),
                    record::field("tint", &JdiArSkyCaptureConfig::tint)};
}
VORLANE_DEFINE_WRITTEN_RECORD(JdiArSkyCaptureConfig)

constexpr auto JdiComposableValueOverrides::fields() {
  return std::tuple{record::field("hdri_intensity", &JdiComposableValueOverrides::hdriIntensity),
                    record::field("sun_enabled", &JdiComposableValueOverrides::sunEnabled)};
}
VORLANE_DEFINE_WRITTEN_RECORD(JdiComposableValueOverrides)

}  // namespace vorlane
