#pragma once

// Which Blender the application works with: nothing decided yet, none usable, one found by the
// search, or one the user chose. The supported range is 4.4.3 (inclusive) to 4.5.0 (exclusive);
// an out-of-range Blender is still published, readers decide with versionValid() and say why with
// invalidReason(), so every screen tells the same story.

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>

#include "app/data_models/common/sem_ver.h"
#include "app/utils/field_union.h"

namespace vorlane {

namespace blender_executable_state {
struct Uninitialized {
  static constexpr const char* kName = "uninitialized";
  bool operator==(const Uninitialized&) const = default;
};
struct NotFound {
  static constexpr const char* kName = "notFound";
  bool operator==(const NotFound&) const = default;
};
struct Found {
  std::string executablePath;
  SemVer executableVersion;
  std::optional<std::string> addonsPath;
  auto fields() const {
    return std::tuple{unionField("executablePath", executablePath), unionField("executableVersion", executableVersion),
                      unionField("addonsPath", addonsPath)};
  }
  bool operator==(const Found&) const = default;
};
struct Auto : Found {
  static constexpr const char* kName = "auto";
  bool operator==(const Auto&) const = default;
};
struct UserSelected : Found {
  static constexpr const char* kName = "userSelected";
  bool operator==(const UserSelected&) const = default;
};
}  // namespace blender_executable_state

class BlenderExecutableState : public FieldUnion<BlenderExecutableState, blender_executable_state::Uninitialized,
                                                 blender_executable_state::NotFound, blender_executable_state::Auto,
                                                 blender_executable_state::UserSelected> {
 public:
  static constexpr const char* kName = "BlenderExecutableState";
  using FieldUnion::FieldUnion;
  BlenderExecutableState() : FieldUnion(blender_executable_state::Uninitialized{}) {}

  static inline const SemVer minVersion{4, 4, 3};  // lowest supported, inclusive
  static inline const SemVer maxVersion{4, 5, 0};  // first unsupported, exclusive

  static BlenderExecutableState uninitialized() { return blender_executable_state::Uninitialized{}; }
  static BlenderExecutableState notFound() { return blender_executable_state::NotFound{}; }
  static BlenderExecutableState autoFound(std::string path, SemVer version, std::optional<std::string> addonsPath) {
    return blender_executable_state::Auto{{std::move(path), version, std::move(addonsPath)}};
  }
  static BlenderExecutableState userSelected(std::string path, SemVer version, std::optional<std::string> addonsPath) {
    return blender_executable_state::UserSelected{{std::move(path), version, std::move(addonsPath)}};
  }

  // The program of `auto` and `userSelected`, else null.
  const blender_executable_state::Found* found() const;
  bool isUninitialized() const { return is<blender_executable_state::Uninitialized>(); }
  bool versionValid() const;

  // "Blender version must be greater than or equal to 4.4.3 and less than 4.5.0".
  static std::string rangeText();
  // Why neither the add-ons nor scenes can use this Blender: the version and path found (or that
  // none was), then the range; none when versionValid(). Not redacted: it holds a path.
  std::optional<std::string> invalidReason() const;
};

}  // namespace vorlane

template <>
struct std::hash<vorlane::BlenderExecutableState> {
  std::size_t operator()(const vorlane::BlenderExecutableState& s) const noexcept { return s.hash(); }
};
