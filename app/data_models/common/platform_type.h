#pragma once

// The platform from which a scene version was last changed, carried as one JSON text.

#include <string>
#include <string_view>

#include "app/data_models/common/record_union.h"

namespace vorlane {

struct PlatformTypeMobileApp {
  static constexpr std::string_view kName = "mobileApp", kText = "MobileAppPlatformType";
};
struct PlatformTypeDesktopApp {
  static constexpr std::string_view kName = "desktopApp", kText = "DesktopAppPlatformType";
};
struct PlatformTypeBackend {
  static constexpr std::string_view kName = "backend", kText = "BackendPlatformType";
};
struct PlatformTypeBlender {
  static constexpr std::string_view kName = "blender", kText = "BlenderPlatformType";
};
struct PlatformTypeUnknown {
  static constexpr std::string_view kName = "unknown", kText = "UnknownPlatformType";
};

class PlatformType : public record::TextUnion<PlatformType, PlatformTypeMobileApp, PlatformTypeDesktopApp,
                                              PlatformTypeBackend, PlatformTypeBlender, PlatformTypeUnknown> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "PlatformType";

  static PlatformType mobileApp() { return PlatformTypeMobileApp{}; }
  static PlatformType desktopApp() { return PlatformTypeDesktopApp{}; }
  static PlatformType backend() { return PlatformTypeBackend{}; }
  static PlatformType blender() { return PlatformTypeBlender{}; }
  static PlatformType unknown() { return PlatformTypeUnknown{}; }

  // "BlenderPlatformType" and the like; the unknown one writes "UnknownPlatformType".
  std::string toJson() const { return std::string(toJsonString()); }
  // Exact texts only; anything else (other letter case too) is unknown.
  static PlatformType fromJson(std::string_view text) { return fromJsonString(text); }
};

}  // namespace vorlane
