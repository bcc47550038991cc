/*
 * Keeps the host's registrars in the order they were asked for; resolveNativePlugin later looks
 * them up by name.
 */
#include "app/state/platform/native_plugin_registry.h"

namespace vorlane {

PluginRegistrar& NativePluginRegistry::registrarFor(std::string_view name) {
  if (name.empty()) throw PluginRegistryError("a native component needs a name");
  if (find(name)) throw PluginRegistryError("a registrar for \"" + std::string(name) + "\" was already given");
  // Each registrar has its own allocation, so references handed out earlier stay valid when the
  // vector grows.
  registrars_.push_back(std::make_unique<PluginRegistrar>(std::string(name)));
  return *registrars_.back();
}

const PluginRegistrar* NativePluginRegistry::find(std::string_view name) const {
  for (const auto& r : registrars_) {
    if (r->name() == name) return r.get();
  }
  // Null is no error: it sends resolveNativePlugin to its fallback, and lets registrarFor accept
  // the name.
  return nullptr;
}

std::vector<std::string> NativePluginRegistry::names() const {
  std::vector<std::string> out;
  out.reserve(registrars_.size());
  for (const auto& r : registrars_) out.push_back(r->name());
  return out;
}

const state::Provider<std::shared_ptr<NativePluginRegistry>> nativePluginRegistryProvider(
    "nativePluginRegistryProvider", [](state::Ref&) { return std::make_shared<NativePluginRegistry>(); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
