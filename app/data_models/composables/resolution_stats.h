/*
 * Describes an asset's animations, their labels and its rendering cost. The field lists have their
 * bodies inside the structs, so code that includes the header can use them directly. Labels are a
 * separate record and relate to animations only by key, so one can exist without the other.
 */
#pragma once

// The animation and performance records that graph nodes carry (asset and scene kinds carry them too).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/data_models/common/value_record.h"

namespace vorlane {

struct AssetAnimation {
  std::string key;
  std::int64_t frameCount = 0;

  static constexpr std::string_view kName = "AssetAnimation";
  static constexpr auto fields() {
    return std::tuple{record::field("key", &AssetAnimation::key),
                      record::field("frame_count", &AssetAnimation::frameCount)};
  }
  VORLANE_VALUE_RECORD(AssetAnimation)
};

// An empty optional in label means no label was given, which differs from an empty string.
struct AssetAnimationLabel {
  std::string key;
  std::optional<std::string> label;

  static constexpr std::string_view kName = "AssetAnimationLabel";
  static constexpr auto fields() {
    return std::tuple{record::field("key", &AssetAnimationLabel::key),
                      record::field("label", &AssetAnimationLabel::label)};
  }
  VORLANE_VALUE_RECORD(AssetAnimationLabel)
};

struct ComposableAssetPerformanceStats {
  double ramUsageMiB = 0.0;
  double vramUsageMiB = 0.0;
  // In seconds; Resolution::renderTimeS() adds this figure up over the asset nodes.
  double totalRenderTimeS = 0.0;

  static constexpr std::string_view kName = "ComposableAssetPerformanceStats";
  static constexpr auto fields() {
    // The two MiB keys keep their capitals and pass a third string spelled like the member;
    // total_render_time_s passes none.
    return std::tuple{record::field("ram_usage_MiB", &ComposableAssetPerformanceStats::ramUsageMiB, "ramUsageMiB"),
                      record::field("vram_usage_MiB", &ComposableAssetPerformanceStats::vramUsageMiB, "vramUsageMiB"),
                      record::field("total_render_time_s", &ComposableAssetPerformanceStats::totalRenderTimeS)};
  }
  VORLANE_VALUE_RECORD(ComposableAssetPerformanceStats)
};

}  // namespace vorlane
