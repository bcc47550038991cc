/*
 * Fills the plugin registry with the host's implementations of the application's platform
 * interfaces. Each component goes in by one of three ways: an object that exists already and is
 * shared, a new object made when its factory runs, or a factory that is handed the state Ref to
 * work with. The context is read only during registration; no factory keeps a reference to it.
 */
#include "host/native_plugins.h"

#include "app/platform/clipboard.h"
#include "app/platform/host_only_services.h"
#include "app/platform/native_updater.h"
#include "app/platform/platform_directories.h"
#include "app/platform/preferences_store.h"
#include "app/platform/system_info.h"
#include "app/platform/url_opener.h"
#include "app/platform/window_manager.h"
#include "app/state/platform/host_component_providers.h"
#include "app/state/platform/identity_service_provider.h"
#include "app/state/platform/media_player_provider.h"

namespace vorlane::host {

namespace {
// The factory holds a shared_ptr copy, so the value lives at least as long as the factory and
// every run returns the same object.
template <class T>
void registerValue(PluginRegistrar& registrar, std::shared_ptr<T> value) {
  registrar.provide<T>([value](state::Ref&) { return value; });
}

// Nothing is built at registration: each run of the factory makes another Impl. T is named
// explicitly, so the component is provided as the interface and not as its implementing class.
template <class T, class Impl>
void registerNew(PluginRegistrar& registrar) {
  registrar.provide<T>([](state::Ref&) -> std::shared_ptr<T> { return std::make_shared<Impl>(); });
}
}  // namespace

void registerNativePlugins(PluginRegistry& registry, const NativePluginContext& context) {
  namespace n = plugin_names;
  registerValue<DeepLinkSource>(registry.registrarFor(n::kDeepLinks), context.links);
  registerNew<NativeUpdater, QtNativeUpdater>(registry.registrarFor(n::kAutoUpdater));
  registerNew<DropTarget, DropTarget>(registry.registrarFor(n::kDropTarget));
  registerNew<WebAuthentication, UnavailableWebAuthentication>(registry.registrarFor(n::kWebAuthentication));
  // current() runs here, so this is a snapshot from registration that later changes do not reach.
  registerValue<const DeviceInfo>(registry.registrarFor(n::kDeviceInfo),
                                  std::make_shared<const DeviceInfo>(DeviceInfo::current()));
  // This function is itself the factory, so the service is made when it is called, not here.
  registry.registrarFor(n::kAuthService).provide<IdentityService>(restIdentityServiceFor);
  registerValue<const AuthOptions>(registry.registrarFor(n::kAuthServiceCore),
                                   std::make_shared<const AuthOptions>(AuthOptions::fromEnvironment()));
  registerValue<const TimeZoneInfo>(registry.registrarFor(n::kTimeZone),
                                    std::make_shared<const TimeZoneInfo>(TimeZoneInfo::current()));
  // If the view is gone, the QPointer tests false and data() gives null, so the context is filled
  // with two null pointers instead of engine() being called through a null view.
  registerValue<const EngineContext>(registry.registrarFor(n::kEngineContext),
                                     std::make_shared<const EngineContext>(EngineContext{
                                         context.view ? context.view->engine() : nullptr, context.view.data()}));
  registerValue<const ObjectDatabaseLibrary>(registry.registrarFor(n::kObjectDatabaseLibs),
                                             sqliteObjectDatabaseLibrary());
  // libmpv is set up by start-up: the component only takes its place.
  (void)registry.registrarFor(n::kMediaVideoLibs);
  registry.registrarFor(n::kMediaVideoOutput).provide<MediaPlayerFactory>(mpvMediaPlayerFactoryFor);
  registerValue<const PackageInfo>(registry.registrarFor(n::kPackageInfo),
                                   std::make_shared<const PackageInfo>(PackageInfo::current()));
  registerNew<const PlatformDirectories, QtPlatformDirectories>(registry.registrarFor(n::kPlatformDirectories));
  registerNew<ScreenInfo, QtScreenInfo>(registry.registrarFor(n::kScreenInfo));
  registry.registrarFor(n::kCrashReporting).provide<CrashReporter>(httpCrashReporterFor);
  registerNew<PreferencesStore, QtPreferencesStore>(registry.registrarFor(n::kPreferences));
  registerNew<Clipboard, QtClipboard>(registry.registrarFor(n::kClipboard));
  registerNew<UrlOpener, QtUrlOpener>(registry.registrarFor(n::kUrlOpener));
  registerNew<VolumeControl, UnavailableVolumeControl>(registry.registrarFor(n::kVolume));
  registerNew<WakeLock, UnavailableWakeLock>(registry.registrarFor(n::kWakeLock));
  // The window comes from the Ref when the factory runs, not from context.view, so the manager
  // follows whatever mainWindowProvider gives at that time.
  registry.registrarFor(n::kWindowManager)
      .provide<WindowManager>([](state::Ref& ref) -> std::shared_ptr<WindowManager> {
        return std::make_shared<QtWindowManager>(ref.watch(mainWindowProvider));
      });
}

}  // namespace vorlane::host
