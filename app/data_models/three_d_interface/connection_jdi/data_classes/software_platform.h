#pragma once

// The program an add-on runs in. Add-ons send an object whose content we do not use: any object
// reads as Blender, which is written back as an empty object.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/data_models/common/record_union.h"
#include "app/utils/json.h"

namespace vorlane {

struct SoftwarePlatformBlender {
  static constexpr std::string_view kName = "blender";
};

class SoftwarePlatform : public record::detail::Dispatch<SoftwarePlatformBlender> {
 public:
  static constexpr bool kHashedRecord = true;
  static constexpr std::string_view kName = "SoftwarePlatform";

  SoftwarePlatform() = default;
  SoftwarePlatform(SoftwarePlatformBlender alt) : Dispatch(alt) {}
  static SoftwarePlatform blender() { return SoftwarePlatformBlender{}; }

  static SoftwarePlatform fromJson(const Json& json);
  Json toJson() const { return Json::object(); }
  std::string toString() const { return "SoftwarePlatform.blender()"; }
  std::uint32_t hash() const { return 0; }
  friend bool operator==(const SoftwarePlatform&, const SoftwarePlatform&) { return true; }
};

}  // namespace vorlane
