#pragma once

// The handles of the host's native components that have no handle of their own elsewhere: each is
// what the host registered, else the platform's own part (or the stand-in where there is none).

#include <memory>

#include "app/platform/crash_reporter.h"
#include "app/platform/host_only_services.h"
#include "app/platform/package_info.h"
#include "app/platform/system_info.h"
#include "app/state/container.h"
#include "app/state/platform/native_plugin_registry.h"
#include "app/state/platform/window_manager_provider.h"

namespace vorlane {

std::shared_ptr<const ObjectDatabaseLibrary> sqliteObjectDatabaseLibrary();
// The reporter that sends to the configured DSN, named by this build's release.
std::shared_ptr<CrashReporter> httpCrashReporterFor(state::Ref& ref);

extern const state::Provider<std::shared_ptr<DropTarget>> dropTargetProvider;

extern const state::Provider<std::shared_ptr<WebAuthentication>> webAuthenticationProvider;

extern const state::Provider<std::shared_ptr<const DeviceInfo>> deviceInfoProvider;

extern const state::Provider<std::shared_ptr<const TimeZoneInfo>> timeZoneProvider;

extern const state::Provider<std::shared_ptr<const EngineContext>> engineContextProvider;

extern const state::Provider<std::shared_ptr<const ObjectDatabaseLibrary>> objectDatabaseLibraryProvider;

extern const state::Provider<std::shared_ptr<const PackageInfo>> packageInfoProvider;

extern const state::Provider<std::shared_ptr<ScreenInfo>> screenInfoProvider;

extern const state::Provider<std::shared_ptr<CrashReporter>> crashReporterProvider;

extern const state::Provider<std::shared_ptr<VolumeControl>> volumeControlProvider;

extern const state::Provider<std::shared_ptr<WakeLock>> wakeLockProvider;

}  // namespace vorlane
