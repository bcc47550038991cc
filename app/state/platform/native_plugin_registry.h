#pragma once

// The registry of native components: the host asks it for one registrar per component and
// registers the component there; the platform handles of a container resolve through it. A
// container without a host (most tests) gets an empty registry, and its handles fall back to the
// platform's own parts.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "app/state/container.h"

namespace vorlane {

// The registration names of the host's native components, in registration order.
namespace plugin_names {
inline constexpr std::string_view kDeepLinks = "deep_links";
inline constexpr std::string_view kAutoUpdater = "auto_updater";
inline constexpr std::string_view kDropTarget = "drop_target";
inline constexpr std::string_view kWebAuthentication = "web_authentication";
inline constexpr std::string_view kDeviceInfo = "device_info";
inline constexpr std::string_view kAuthService = "auth_service";
inline constexpr std::string_view kAuthServiceCore = "auth_service_core";
inline constexpr std::string_view kTimeZone = "time_zone";
inline constexpr std::string_view kEngineContext = "engine_context";
inline constexpr std::string_view kObjectDatabaseLibs = "object_database_libs";
inline constexpr std::string_view kMediaVideoLibs = "media_video_libs";
inline constexpr std::string_view kMediaVideoOutput = "media_video_output";
inline constexpr std::string_view kPackageInfo = "package_info";
inline constexpr std::string_view kPlatformDirectories = "platform_directories";
inline constexpr std::string_view kScreenInfo = "screen_info";
inline constexpr std::string_view kCrashReporting = "crash_reporting";
inline constexpr std::string_view kPreferences = "preferences";
inline constexpr std::string_view kClipboard = "clipboard";
inline constexpr std::string_view kUrlOpener = "url_opener";
inline constexpr std::string_view kVolume = "volume";
inline constexpr std::string_view kWakeLock = "wake_lock";
inline constexpr std::string_view kWindowManager = "window_manager";
}  // namespace plugin_names

class PluginRegistryError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// One component's place in the registry: it holds how a container makes the component.
class PluginRegistrar {
 public:
  explicit PluginRegistrar(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  template <class T>
  void provide(std::function<std::shared_ptr<T>(state::Ref&)> make) {
    type_ = std::type_index(typeid(T));
    make_ = [make = std::move(make)](state::Ref& ref) -> std::shared_ptr<void> {
      return std::const_pointer_cast<void>(std::static_pointer_cast<const void>(make(ref)));
    };
  }
  bool provides() const { return static_cast<bool>(make_); }

  // The component for a container; null when none was registered. A component of another type
  // is a wiring fault and raises.
  template <class T>
  std::shared_ptr<T> make(state::Ref& ref) const {
    if (!make_) return nullptr;
    if (type_ != std::type_index(typeid(T))) {
      throw PluginRegistryError("native component \"" + name_ + "\" is not a " + typeid(T).name());
    }
    return std::static_pointer_cast<T>(make_(ref));
  }

 private:
  std::string name_;
  std::type_index type_ = std::type_index(typeid(void));
  std::function<std::shared_ptr<void>(state::Ref&)> make_;
};

class PluginRegistry {
 public:
  virtual ~PluginRegistry() = default;
  // One registrar a name: asking twice for one name raises PluginRegistryError.
  virtual PluginRegistrar& registrarFor(std::string_view name) = 0;
};

class NativePluginRegistry final : public PluginRegistry {
 public:
  PluginRegistrar& registrarFor(std::string_view name) override;
  const PluginRegistrar* find(std::string_view name) const;
  // In the order they were asked for.
  std::vector<std::string> names() const;

 private:
  std::vector<std::unique_ptr<PluginRegistrar>> registrars_;
};

extern const state::Provider<std::shared_ptr<NativePluginRegistry>> nativePluginRegistryProvider;

// The component registered under `name`, else what `fallback` makes.
template <class T, class Fallback>
std::shared_ptr<T> resolveNativePlugin(state::Ref& ref, std::string_view name, Fallback&& fallback) {
  const std::shared_ptr<NativePluginRegistry> registry = ref.watch(nativePluginRegistryProvider);
  if (const PluginRegistrar* registrar = registry ? registry->find(name) : nullptr) {
    if (std::shared_ptr<T> component = registrar->make<T>(ref)) return component;
  }
  return fallback(ref);
}

}  // namespace vorlane
