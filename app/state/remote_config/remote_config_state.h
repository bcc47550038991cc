#pragma once

// The remote configuration: the shipped defaults, then the service's entries. Values are texts;
// readers convert them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/data_models/common/data_source.h"
#include "app/data_models/common/sem_ver.h"
#include "app/utils/field_union.h"
#include "app/utils/json.h"

namespace vorlane {

// Key to value; values are JSON texts when well formed.
using RemoteConfigEntries = std::map<std::string, Json>;

namespace remote_config_keys {
inline constexpr char kRenderTimeEstimateSlope[] = "render_time_estimate_slope";
inline constexpr char kRenderTimeEstimateIntercept[] = "render_time_estimate_intercept";
inline constexpr char kRenderTimePerToken[] = "render_time_per_token";
inline constexpr char kRenderTimeStillMultiplier[] = "render_time_still_multiplier";
inline constexpr char kRenderResolution720Multiplier[] = "render_resolution_720_multiplier";
inline constexpr char kRenderResolution1080Multiplier[] = "render_resolution_1080_multiplier";
inline constexpr char kRenderResolution2kMultiplier[] = "render_resolution_2k_multiplier";
inline constexpr char kRenderResolution4kMultiplier[] = "render_resolution_4k_multiplier";
inline constexpr char kRenderFrameFileFormatPngMultiplier[] = "render_frame_file_format_png_multiplier";
inline constexpr char kRenderFrameFileFormatOpenExrMultiplier[] = "render_frame_file_format_open_exr_multiplier";
inline constexpr char kRenderFrameFileFormatOpenExrMultilayerMultiplier[] =
    "render_frame_file_format_open_exr_multilayer_multiplier";
inline constexpr char kExposureOffset[] = "exposure_offset";
inline constexpr char kExposureScaleValue[] = "exposure_scale_value";
inline constexpr char kDirectionLightIntensity[] = "direction_light_intensity";
inline constexpr char kDirectSunHdriIntensityMultiplier[] = "direct_sun_hdri_intensity_multiplier";
inline constexpr char kMacMinimumAppVersion[] = "mac_minimum_app_version";
inline constexpr char kUpdateMessage[] = "update_message";
inline constexpr char kCreditsBundleOffersCount[] = "credits_bundle_offers_count";
inline constexpr char kCreditsBundleOffersQuantityMultiplier[] = "credits_bundle_offers_quantity_multiplier";
inline constexpr char kTargetBuilderVersion[] = "target_builder_version";
}  // namespace remote_config_keys

// The members of a JSON object.
RemoteConfigEntries remoteConfigEntriesOf(const Json& object);
// The entries of the service's configuration data (JSON text with an "entries" object); raises
// std::runtime_error for any other text.
RemoteConfigEntries remoteConfigEntriesFromData(std::string_view data);

// "{key: value, ...}", texts without their quotes.
std::string remoteConfigEntriesText(const RemoteConfigEntries& entries);

namespace remote_config_state {
struct Uninitialized {
  static constexpr const char* kName = "uninitialized";
  bool operator==(const Uninitialized&) const = default;
};
struct DefaultsLoaded {
  static constexpr const char* kName = "defaultsLoaded";
  RemoteConfigEntries defaultEntries;
  auto fields() const { return std::tuple{unionField("defaultEntries", defaultEntries, remoteConfigEntriesText)}; }
  bool operator==(const DefaultsLoaded&) const = default;
};
struct Loaded {
  static constexpr const char* kName = "loaded";
  std::int64_t version = 0;
  RemoteConfigEntries defaultEntries;
  DataSource dataSource = DataSource::Link;
  RemoteConfigEntries entries;
  auto fields() const {
    return std::tuple{
        unionField("version", version), unionField("defaultEntries", defaultEntries, remoteConfigEntriesText),
        unionField("dataSource", dataSource, dataSourceText), unionField("entries", entries, remoteConfigEntriesText)};
  }
  bool operator==(const Loaded&) const = default;
};
}  // namespace remote_config_state

class RemoteConfigState : public FieldUnion<RemoteConfigState, remote_config_state::Uninitialized,
                                            remote_config_state::DefaultsLoaded, remote_config_state::Loaded> {
 public:
  static constexpr const char* kName = "RemoteConfigState";
  using FieldUnion::FieldUnion;
  RemoteConfigState() : FieldUnion(remote_config_state::Uninitialized{}) {}

  static RemoteConfigState uninitialized() { return remote_config_state::Uninitialized{}; }
  static RemoteConfigState defaultsLoaded(RemoteConfigEntries defaults) {
    return remote_config_state::DefaultsLoaded{std::move(defaults)};
  }
  static RemoteConfigState loaded(std::int64_t version, RemoteConfigEntries defaults, DataSource dataSource,
                                  RemoteConfigEntries entries) {
    return remote_config_state::Loaded{version, std::move(defaults), dataSource, std::move(entries)};
  }

  bool isUninitialized() const { return is<remote_config_state::Uninitialized>(); }
  const remote_config_state::Loaded* loadedOrNull() const { return as<remote_config_state::Loaded>(); }
  // Server data that came from the service itself, not from the GraphQL cache.
  bool loadedFromNetwork() const;

  // Purchase-quantity steps of the credit bundles and bundles per step: the entries, then the
  // defaults, then 40 and 2. A value that is no decimal integer or is below 1 gives 40 and 2.
  std::int64_t creditsBundleOffersCount() const;
  std::int64_t creditsBundleOffersQuantityMultiplier() const;
  // The scene header's target builder version: "1.0.0" before loading, else the entries' (when
  // loaded) or the defaults' value; none when neither holds it. A malformed text raises.
  std::optional<SemVer> targetBuilderVersion() const;
  // The asset grid's: only a non-empty value of the loaded entries.
  std::optional<SemVer> loadedTargetBuilderVersion() const;
};

}  // namespace vorlane
