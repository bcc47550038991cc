#include "app/state/blender_executable/blender_executable_state.h"

#include <functional>

#include "app/utils/text_form.h"
#include "lib/text/value_hash.h"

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

std::string BlenderExecutableState::toString() const {
  const auto foundForm = [](const char* name, const bes::Found& f) {
    return text::TextForm(name)
        .field("executablePath", f.executablePath)
        .field("executableVersion", f.executableVersion.toString())
        .field("addonsPath", f.addonsPath)
        .str();
  };
  return match([](const bes::Uninitialized&) { return std::string("BlenderExecutableState.uninitialized()"); },
               [](const bes::NotFound&) { return std::string("BlenderExecutableState.notFound()"); },
               [&](const bes::Auto& a) { return foundForm("BlenderExecutableState.auto", a); },
               [&](const bes::UserSelected& u) { return foundForm("BlenderExecutableState.userSelected", u); });
}

std::size_t BlenderExecutableState::hash() const {
  std::size_t h = index();
  if (const bes::Found* f = found()) {
    h = hashCombine(h, std::hash<std::string>()(f->executablePath));
    h = hashCombine(h, std::hash<SemVer>()(f->executableVersion));
    h = hashCombine(h, f->addonsPath ? std::hash<std::string>()(*f->addonsPath) : 0);
  }
  return h;
}

}  // namespace vorlane
