/*
 * Answers readers' questions about a state: which program it holds, whether its version is
 * supported, and what to tell the user otherwise.
 */
#include "app/state/blender_executable/blender_executable_state.h"

namespace vorlane {

namespace bes = blender_executable_state;

// The pointer leads into this state's own variant, so it must not be kept beyond the state.
const bes::Found* BlenderExecutableState::found() const {
  if (const auto* a = as<bes::Auto>()) return a;
  if (const auto* u = as<bes::UserSelected>()) return u;
  return nullptr;
}

bool BlenderExecutableState::versionValid() const {
  const bes::Found* f = found();
  // 4.4.3 and 4.4.9 pass, 4.4.2 and 4.5.0 do not; without a program the answer is false.
  return f && f->executableVersion >= minVersion && f->executableVersion < maxVersion;
}

std::string BlenderExecutableState::rangeText() {
  return "Blender version must be greater than or equal to " + minVersion.toString() + " and less than " +
         maxVersion.toString();
}

std::optional<std::string> BlenderExecutableState::invalidReason() const {
  if (versionValid()) return std::nullopt;
  std::string found;
  if (const bes::Found* f = this->found()) {
    found = "Found Blender " + f->executableVersion.toString() + " at " + f->executablePath + ".";
  } else if (isUninitialized()) {
    found = "No Blender has been found yet.";
  } else {
    found = "No Blender was found.";
  }
  return found + " " + rangeText();
}

}  // namespace vorlane
