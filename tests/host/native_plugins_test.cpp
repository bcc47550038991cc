/*
 * Checks how platform components get from the host's registration to the code that reads them.
 * Registration fills a registry with one registrar for each role name; a container is given that
 * registry through an override, and reading a provider then yields the component registered under
 * the matching name. The tests take the path in parts: names and order, the registry's refusals,
 * each handle with a component made by the test, the host's real components, and a container with
 * no registry override. The registry is filled before the container is first read.
 */
#include <gtest/gtest.h>

#include <QQuickView>

#include <set>

#include "app/platform/clipboard.h"
#include "app/platform/platform_directories.h"
#include "app/platform/preferences_store.h"
#include "app/platform/url_opener.h"
#include "app/state/platform/clipboard_provider.h"
#include "app/state/platform/deep_link_source_provider.h"
#include "app/state/platform/host_component_providers.h"
#include "app/state/platform/identity_service_provider.h"
#include "app/state/platform/media_player_provider.h"
#include "app/state/platform/native_updater_provider.h"
#include "app/state/platform/platform_directories_provider.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/platform/url_opener_provider.h"
#include "app/state/platform/window_manager_provider.h"
#include "host/native_plugins.h"
#include "tests/support/fake_media_player.h"
#include "tests/support/fake_platform.h"

using namespace vorlane;

namespace {

// Records every registrar asked for and whether something was registered with it.
class RecordingRegistry final : public PluginRegistry {
 public:
  // Passes the request to a real registry, so the usual rules on names still apply while the test
  // can look into `inner` afterwards.
  PluginRegistrar& registrarFor(std::string_view name) override { return inner.registrarFor(name); }
  NativePluginRegistry inner;
};

// Each call makes a new link source, so a test that compares it must keep the context. The view is
// only pointed to: the caller owns it and declares it first, so that it outlives the registry and
// container.
host::NativePluginContext hostContext(QQuickView& view) { return {std::make_shared<QtDeepLinkSource>(), &view}; }

// The registry is shared, so a test may keep its own pointer or hand over the last one; the
// container's override holds it either way.
std::unique_ptr<state::Container> containerOver(std::shared_ptr<NativePluginRegistry> registry) {
  return std::make_unique<state::Container>(
      std::vector<state::Override>{state::overrideWithValue(nativePluginRegistryProvider, std::move(registry))});
}

TEST(NativePlugins, RegistersTheTwentyTwoRolesInOrderEachUnderItsOwnName) {
  QQuickView view;
  RecordingRegistry registry;
  host::registerNativePlugins(registry, hostContext(view));
  namespace n = plugin_names;
  // The order matters here, since entry i is compared with the i-th name the registry reports. A
  // role added to or moved in the host's registration needs the same change in this list and in
  // the two counts below.
  const std::vector<std::string_view> expected = {
      n::kDeepLinks,      n::kAutoUpdater,      n::kDropTarget,  n::kWebAuthentication,   n::kDeviceInfo,
      n::kAuthService,    n::kAuthServiceCore,  n::kTimeZone,    n::kEngineContext,       n::kObjectDatabaseLibs,
      n::kMediaVideoLibs, n::kMediaVideoOutput, n::kPackageInfo, n::kPlatformDirectories, n::kScreenInfo,
      n::kCrashReporting, n::kPreferences,      n::kClipboard,   n::kUrlOpener,           n::kVolume,
      n::kWakeLock,       n::kWindowManager};
  const std::vector<std::string> names = registry.inner.names();
  // Fatal on a mismatch, because the loop below indexes `names` by the positions of `expected`.
  ASSERT_EQ(names.size(), 22u);
  // A set drops duplicates, so it keeps 22 entries only if no two roles share a name.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 22u);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(names[i], expected[i]) << "role " << i + 1;
    const PluginRegistrar* registrar = registry.inner.find(names[i]);
    ASSERT_NE(registrar, nullptr);
    // The media libraries are set up by start-up: their registrar stays empty.
    EXPECT_EQ(registrar->provides(), names[i] != n::kMediaVideoLibs) << names[i];
  }
}

TEST(NativePlugins, ARegistrarIsGivenOnceANameAndHoldsOneType) {
  NativePluginRegistry registry;
  registry.registrarFor("url_opener").provide<UrlOpener>([](state::Ref&) -> std::shared_ptr<UrlOpener> {
    return std::make_shared<QtUrlOpener>();
  });
  // A second request for a name and a request for an empty one both throw, and neither leaves a
  // trace: the list of names still holds the single first entry.
  EXPECT_THROW(registry.registrarFor("url_opener"), PluginRegistryError);
  EXPECT_THROW(registry.registrarFor(""), PluginRegistryError);
  EXPECT_EQ(registry.names(), std::vector<std::string>{"url_opener"});

  // A component registered under a handle's name with another type is a wiring fault, not a
  // silent fallback.
  auto wrong = std::make_shared<NativePluginRegistry>();
  // Registering the wrong type goes through, since the registrar takes any type. The mismatch
  // comes out only when the clipboard handle is read, so only that read is expected to throw.
  wrong->registrarFor(plugin_names::kClipboard).provide<UrlOpener>([](state::Ref&) -> std::shared_ptr<UrlOpener> {
    return std::make_shared<QtUrlOpener>();
  });
  auto container = containerOver(wrong);
  EXPECT_THROW(container->read(clipboardProvider), PluginRegistryError);
}

// One row a handle: what a test registers under the handle's name is what the handle gives.
struct ResolveCase {
  std::string_view name;
  std::function<void(PluginRegistrar&)> registerIt;
  // Returns a plain address, so that rows for unrelated component types fit in one vector.
  std::function<const void*(state::Container&)> resolve;
  const void* registered;
};

// T is named by the caller and P is deduced, so a shared pointer to a fake converts to one to its
// interface. The registered address is taken as a T pointer before it becomes a void pointer,
// because a base may sit at another address than the whole object. The first lambda shares
// ownership of the component, which keeps that address valid; the second holds the provider by
// reference, so the provider must outlive the row.
template <class T, class P>
ResolveCase resolveCase(std::string_view name, const P& provider, std::shared_ptr<T> component) {
  return ResolveCase{
      name, [component](PluginRegistrar& r) { r.provide<T>([component](state::Ref&) { return component; }); },
      [&provider](state::Container& c) -> const void* { return c.read(provider).get(); }, component.get()};
}

TEST(NativePlugins, TheLibrarysHandlesResolveToWhatWasRegistered) {
  namespace n = plugin_names;
  // Of the 22 names in the order test, 19 have a row; kAuthService, kMediaVideoLibs and
  // kCrashReporting have none. A new handle needs its own row, as nothing here compares this list
  // with the full set of names.
  const std::vector<ResolveCase> cases = {
      resolveCase<DeepLinkSource>(n::kDeepLinks, deepLinkSourceProvider, std::make_shared<fakes::FakeDeepLinkSource>()),
      resolveCase<NativeUpdater>(n::kAutoUpdater, nativeUpdaterProvider, std::make_shared<fakes::FakeNativeUpdater>()),
      resolveCase<DropTarget>(n::kDropTarget, dropTargetProvider, std::make_shared<DropTarget>()),
      resolveCase<WebAuthentication>(n::kWebAuthentication, webAuthenticationProvider,
                                     std::make_shared<UnavailableWebAuthentication>()),
      resolveCase<const DeviceInfo>(
          n::kDeviceInfo, deviceInfoProvider,
          std::make_shared<const DeviceInfo>(DeviceInfo{"box", "Linux", "12", "6.1", "x86_64"})),
      resolveCase<const AuthOptions>(
          n::kAuthServiceCore, authOptionsProvider,
          std::make_shared<const AuthOptions>(AuthOptions{QStringLiteral("k"), QStringLiteral("p")})),
      resolveCase<const TimeZoneInfo>(n::kTimeZone, timeZoneProvider,
                                      std::make_shared<const TimeZoneInfo>(TimeZoneInfo{"Etc/UTC"})),
      resolveCase<const EngineContext>(n::kEngineContext, engineContextProvider,
                                       std::make_shared<const EngineContext>()),
      resolveCase<const ObjectDatabaseLibrary>(
          n::kObjectDatabaseLibs, objectDatabaseLibraryProvider,
          std::make_shared<const ObjectDatabaseLibrary>(ObjectDatabaseLibrary{"3.0"})),
      resolveCase<MediaPlayerFactory>(n::kMediaVideoOutput, mediaPlayerFactoryProvider,
                                      std::make_shared<fakes::FakeMediaPlayerFactory>()),
      resolveCase<const PackageInfo>(n::kPackageInfo, packageInfoProvider,
                                     std::make_shared<const PackageInfo>(PackageInfo{"a", "9.9.9", "7"})),
      resolveCase<const PlatformDirectories>(n::kPlatformDirectories, platformDirectoriesProvider,
                                             std::make_shared<QtPlatformDirectories>()),
      resolveCase<ScreenInfo>(n::kScreenInfo, screenInfoProvider, std::make_shared<QtScreenInfo>()),
      resolveCase<PreferencesStore>(n::kPreferences, preferencesProvider, std::make_shared<QtPreferencesStore>()),
      resolveCase<Clipboard>(n::kClipboard, clipboardProvider, std::make_shared<fakes::FakeClipboard>()),
      resolveCase<UrlOpener>(n::kUrlOpener, urlOpenerProvider, std::make_shared<QtUrlOpener>()),
      resolveCase<VolumeControl>(n::kVolume, volumeControlProvider, std::make_shared<UnavailableVolumeControl>()),
      resolveCase<WakeLock>(n::kWakeLock, wakeLockProvider, std::make_shared<UnavailableWakeLock>()),
      resolveCase<WindowManager>(n::kWindowManager, windowManagerProvider,
                                 std::make_shared<fakes::FakeWindowManager>()),
  };
  auto registry = std::make_shared<NativePluginRegistry>();
  for (const ResolveCase& c : cases) c.registerIt(registry->registrarFor(c.name));
  auto container = containerOver(registry);
  // Comparing addresses shows that the very object registered came back, which an equal copy or a
  // fallback of the same type would not satisfy.
  for (const ResolveCase& c : cases) EXPECT_EQ(c.resolve(*container), c.registered) << c.name;
  EXPECT_EQ(container->read(packageInfoProvider)->version, "9.9.9");
}

TEST(NativePlugins, TheHostsOwnComponentsServeAndTheMissingServicesFailClearly) {
  QQuickView view;
  auto registry = std::make_shared<NativePluginRegistry>();
  const host::NativePluginContext context = hostContext(view);
  host::registerNativePlugins(*registry, context);
  auto owned = containerOver(registry);
  // A plain reference for the lambdas below; `owned` keeps the container alive until the test
  // ends.
  state::Container& container = *owned;

  EXPECT_EQ(container.read(deepLinkSourceProvider).get(), context.links.get());
  EXPECT_EQ(container.read(engineContextProvider)->view.data(), &view);
  // The engine must be the one that belongs to this view, not a second one made for the context.
  EXPECT_EQ(container.read(engineContextProvider)->engine.data(), view.engine());
  EXPECT_EQ(*container.read(packageInfoProvider), PackageInfo::current());
  EXPECT_FALSE(container.read(objectDatabaseLibraryProvider)->version.empty());
  EXPECT_NE(dynamic_cast<QtUrlOpener*>(container.read(urlOpenerProvider).get()), nullptr);
  EXPECT_NE(dynamic_cast<QtClipboard*>(container.read(clipboardProvider).get()), nullptr);
  EXPECT_EQ(container.read(dropTargetProvider)->localFiles({QUrl("file:///tmp/a.glb"), QUrl("https://x.test/b.glb")}),
            std::vector<std::string>{"/tmp/a.glb"});

  // Each call is wrapped in a function so that it throws inside the loop's try block and not while
  // the list is built. The first text is the start of the expected message: "Volume control" must
  // give "Volume control is not available on this platform".
  const std::vector<std::pair<std::string, std::function<void()>>> missing = {
      {"Web-view authentication",
       [&] { container.read(webAuthenticationProvider)->authenticate(QUrl("https://x.test"), "vorlane"); }},
      {"Volume control", [&] { container.read(volumeControlProvider)->setVolume(0.5); }},
      {"The wake lock", [&] { container.read(wakeLockProvider)->setEnabled(true); }},
  };
  for (const auto& [service, call] : missing) {
    try {
      call();
      // Reached only if the call returned normally. An exception of another type is not caught
      // here and fails the test through gtest.
      ADD_FAILURE() << service << " did not fail";
    } catch (const PlatformServiceUnavailable& e) {
      EXPECT_EQ(std::string(e.what()), service + " is not available on this platform");
    }
  }
}

// With no override for the registry, reading a handle must still give a working default and not
// throw. This differs from a registry that holds the wrong type under the name, which is an error.
TEST(NativePlugins, AContainerWithoutAHostFallsBackToThePlatformsParts) {
  state::Container container;
  EXPECT_NE(dynamic_cast<QtUrlOpener*>(container.read(urlOpenerProvider).get()), nullptr);
  EXPECT_NE(dynamic_cast<QtDeepLinkSource*>(container.read(deepLinkSourceProvider).get()), nullptr);
  EXPECT_EQ(*container.read(packageInfoProvider), PackageInfo::current());
}

}  // namespace
