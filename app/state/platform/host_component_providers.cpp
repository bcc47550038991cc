/*
 * Makes the handles of the host's native components. Each provider asks resolveNativePlugin for
 * the component registered under its plugin name and hands it a fallback, which runs only when the
 * registry yields nothing. The type argument must be the very type the host registered with: a
 * mismatch, even a derived class, raises PluginRegistryError instead of using the fallback. The
 * crash reporter's fallback also draws on the package info handle, and the engine context's on the
 * main window.
 */
#include "app/state/platform/host_component_providers.h"

#include <sqlite3.h>

#include "app/state/platform/service_config_provider.h"

namespace vorlane {

std::shared_ptr<const ObjectDatabaseLibrary> sqliteObjectDatabaseLibrary() {
  // The version is asked of the linked library at run time, not taken from the header's macro, so
  // it names the SQLite actually in use.
  return std::make_shared<const ObjectDatabaseLibrary>(ObjectDatabaseLibrary{sqlite3_libversion()});
}

// Package info comes through its provider, so a PackageInfo registered by the host also names the
// release in crash reports.
std::shared_ptr<CrashReporter> httpCrashReporterFor(state::Ref& ref) {
  const std::shared_ptr<const PackageInfo> info = ref.read(packageInfoProvider);
  // Version "1.4.0" with build number "27" gives the release "1.4.0+27".
  return std::make_shared<HttpCrashReporter>(ref.read(serviceConfigProvider), info->version + "+" + info->buildNumber);
}

const state::Provider<std::shared_ptr<DropTarget>> dropTargetProvider(
    "dropTargetProvider",
    [](state::Ref& ref) {
      return resolveNativePlugin<DropTarget>(ref, plugin_names::kDropTarget,
                                             [](state::Ref&) { return std::make_shared<DropTarget>(); });
    },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<WebAuthentication>> webAuthenticationProvider(
    "webAuthenticationProvider",
    [](state::Ref& ref) {
      return resolveNativePlugin<WebAuthentication>(ref, plugin_names::kWebAuthentication,
                                                    [](state::Ref&) -> std::shared_ptr<WebAuthentication> {
                                                      return std::make_shared<UnavailableWebAuthentication>();
                                                    });
    },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<const DeviceInfo>> deviceInfoProvider(
    "deviceInfoProvider",
    [](state::Ref& ref) {
      // The const in the type argument does not affect the registry's type check, as typeid
      // ignores it; a host may register a plain DeviceInfo.
      return resolveNativePlugin<const DeviceInfo>(ref, plugin_names::kDeviceInfo, [](state::Ref&) {
        return std::make_shared<const DeviceInfo>(DeviceInfo::current());
      });
    },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<const TimeZoneInfo>> timeZoneProvider(
    "timeZoneProvider",
    [](state::Ref& ref) {
      return resolveNativePlugin<const TimeZoneInfo>(ref, plugin_names::kTimeZone, [](state::Ref&) {
        return std::make_shared<const TimeZoneInfo>(TimeZoneInfo::current());
      });
    },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<const EngineContext>> engineContextProvider(
    "engineContextProvider",
    [](state::Ref& ref) {
      return resolveNativePlugin<const EngineContext>(ref, plugin_names::kEngineContext, [](state::Ref& r) {
        // This fallback uses the Ref it is given, to get the main window; the first member stays
        // null unless a host supplies the context.
        return std::make_shared<const EngineContext>(EngineContext{nullptr, r.watch(mainWindowProvider)});
      });
    },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<const ObjectDatabaseLibrary>> objectDatabaseLibraryProvider(
    "objectDatabaseLibraryProvider",
    [](state::Ref& ref) {
      // The lambda is there to drop the Ref, which sqliteObjectDatabaseLibrary does not take.
      return resolveNativePlugin<const ObjectDatabaseLibrary>(
          ref, plugin_names::kObjectDatabaseLibs, [](state::Ref&) { return sqliteObjectDatabaseLibrary(); });
    },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<const PackageInfo>> packageInfoProvider(
    "packageInfoProvider",
    [](state::Ref& ref) {
      // httpCrashReporterFor reads this provider, so nothing here may depend on the crash reporter
      // in turn, or the two would form a cycle.
      return resolveNativePlugin<const PackageInfo>(ref, plugin_names::kPackageInfo, [](state::Ref&) {
        return std::make_shared<const PackageInfo>(PackageInfo::current());
      });
    },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<ScreenInfo>> screenInfoProvider(
    "screenInfoProvider",
    [](state::Ref& ref) {
      return resolveNativePlugin<ScreenInfo>(
          ref, plugin_names::kScreenInfo,
          [](state::Ref&) -> std::shared_ptr<ScreenInfo> { return std::make_shared<QtScreenInfo>(); });
    },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<CrashReporter>> crashReporterProvider(
    "crashReporterProvider",
    [](state::Ref& ref) {
      // The function already has a fallback's signature and is passed by name. A host's reporter
      // leaves the service config and package info unread here.
      return resolveNativePlugin<CrashReporter>(ref, plugin_names::kCrashReporting, httpCrashReporterFor);
    },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<VolumeControl>> volumeControlProvider(
    "volumeControlProvider",
    [](state::Ref& ref) {
      return resolveNativePlugin<VolumeControl>(
          ref, plugin_names::kVolume,
          [](state::Ref&) -> std::shared_ptr<VolumeControl> { return std::make_shared<UnavailableVolumeControl>(); });
    },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<WakeLock>> wakeLockProvider(
    "wakeLockProvider",
    [](state::Ref& ref) {
      return resolveNativePlugin<WakeLock>(ref, plugin_names::kWakeLock, [](state::Ref&) -> std::shared_ptr<WakeLock> {
        return std::make_shared<UnavailableWakeLock>();
      });
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
