/*
 * Holds plain value structs whose members all have defaults, so each can be built empty and then
 * filled. The capture owns its exposure settings by value; a take holds the capture and the
 * overrides as two independent optionals.
 */
#pragma once

// The sky capture recorded for a scene, and the lighting overrides of a scene version.

#include <optional>
#include <string_view>
#include <vector>

#include "app/data_models/common/value_record.h"

namespace vorlane {

struct JdiDeviceExposureConfig {
  double iso = 0.0;
  double duration = 0.0;

  static constexpr std::string_view kName = "JdiDeviceExposureConfig";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_WRITTEN_RECORD(JdiDeviceExposureConfig)
};

struct JdiArSkyCaptureConfig {
  JdiDeviceExposureConfig deviceExposureConfig{};
  std::vector<double> initialForwardVector{};
  // An empty optional and an empty vector are different states: no direction at all, or a list
  // without components.
  std::optional<std::vector<double>> sunDirectionForwardVector{};
  std::optional<double> chromaticityX{};
  std::optional<double> chromaticityY{};
  std::optional<double> temperature{};
  std::optional<double> tint{};

  static constexpr std::string_view kName = "JdiArSkyCaptureConfig";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_WRITTEN_RECORD(JdiArSkyCaptureConfig)
};

struct JdiComposableValueOverrides {
  // No value is not the same as an override of 0.0. sunEnabled has no such third state: it is
  // false until set.
  std::optional<double> hdriIntensity{};
  bool sunEnabled = false;

  static constexpr std::string_view kName = "JdiComposableValueOverrides";
  static constexpr bool kOmitsAbsent = true;
  VORLANE_WRITTEN_RECORD(JdiComposableValueOverrides)
};

}  // namespace vorlane
