#include "app/state/blender_executable/blender_executable_state.h"

namespace vorlane {

namespace bes = blender_executable_state;

const bes::Found* BlenderExecutableState::found() const {
  if (const auto* a = as<bes::Auto>()) return a;
  if (const auto* u = as<bes::UserSelected>()) return u;
  return nullptr;
}

bool BlenderExecutableState::versionValid() const {
  const bes::Found* f = found();
  return f && f->executableVersion >= minVersion && f->executableVersion < maxVersion;
}

}  // namespace vorlane
