#pragma once

// The platform from which a scene version was last changed.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "app/utils/tagged_union.h"

namespace vorlane {

struct PlatformTypeMobileApp {
  static constexpr std::string_view name = "mobileApp";
  bool operator==(const PlatformTypeMobileApp&) const = default;
};
struct PlatformTypeDesktopApp {
  static constexpr std::string_view name = "desktopApp";
  bool operator==(const PlatformTypeDesktopApp&) const = default;
};
struct PlatformTypeBackend {
  static constexpr std::string_view name = "backend";
  bool operator==(const PlatformTypeBackend&) const = default;
};
struct PlatformTypeBlender {
  static constexpr std::string_view name = "blender";
  bool operator==(const PlatformTypeBlender&) const = default;
};
struct PlatformTypeUnknown {
  static constexpr std::string_view name = "unknown";
  bool operator==(const PlatformTypeUnknown&) const = default;
};

class PlatformType : public TaggedUnion<PlatformTypeMobileApp, PlatformTypeDesktopApp, PlatformTypeBackend,
                                        PlatformTypeBlender, PlatformTypeUnknown> {
 public:
  using TaggedUnion::TaggedUnion;

  static PlatformType mobileApp() { return PlatformTypeMobileApp{}; }
  static PlatformType desktopApp() { return PlatformTypeDesktopApp{}; }
  static PlatformType backend() { return PlatformTypeBackend{}; }
  static PlatformType blender() { return PlatformTypeBlender{}; }
  static PlatformType unknown() { return PlatformTypeUnknown{}; }

  // "BlenderPlatformType" and the like.
  std::string toJson() const;
  // Exact texts only; anything else (other letter case too) is unknown.
  static PlatformType fromJson(std::string_view text);

  // "PlatformType.blender()"
  std::string toString() const;
};

}  // namespace vorlane

template <>
struct std::hash<vorlane::PlatformType> {
  std::size_t operator()(const vorlane::PlatformType& t) const noexcept { return t.index(); }
};
