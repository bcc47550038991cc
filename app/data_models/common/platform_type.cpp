/*
 * Maps platforms to fixed JSON texts and back; a text that matches none gives the unknown platform
 * instead of an error.
 */
#include "app/data_models/common/platform_type.h"

namespace vorlane {

std::string PlatformType::toJson() const {
  return matchOr([] { return "UnknownPlatformType"; },
                 [](const PlatformTypeMobileApp&) { return "MobileAppPlatformType"; },
                 [](const PlatformTypeDesktopApp&) { return "DesktopAppPlatformType"; },
                 [](const PlatformTypeBackend&) { return "BackendPlatformType"; },
                 [](const PlatformTypeBlender&) { return "BlenderPlatformType"; });
}

// "UnknownPlatformType" has no test of its own: it falls through to unknown() and so still
// survives a round trip. A platform without a line here would read back as unknown.
PlatformType PlatformType::fromJson(std::string_view text) {
  if (text == "MobileAppPlatformType") return mobileApp();
  if (text == "DesktopAppPlatformType") return desktopApp();
  if (text == "BackendPlatformType") return backend();
  if (text == "BlenderPlatformType") return blender();
  return unknown();
}

std::string PlatformType::toString() const {
  return "PlatformType." + std::string(match([](const auto& v) -> std::string_view { return v.name; })) + "()";
}

}  // namespace vorlane
