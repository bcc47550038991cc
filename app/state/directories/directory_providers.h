#pragma once

// Handles of the application's folders. Each computes its folder on first read, creates it where
// the layout says so, and keeps it for the run. The root flow view keeps tmpDirectoryProvider
// alive from start-up, so the tmp folder is emptied once, when the application starts.

#include <QString>

#include <memory>

#include "app/platform/platform_directories.h"
#include "app/state/container.h"
#include "app/state/platform/platform_directories_provider.h"
#include "app/storage/on_disk_layout.h"

namespace vorlane {

inline LayoutRoots layoutRootsOf(const PlatformDirectories& dirs) {
  return {dirs.applicationSupport(), dirs.caches(), dirs.documents()};
}

inline const state::Provider<std::shared_ptr<OnDiskLayout>> onDiskLayoutProvider(
    "onDiskLayoutProvider",
    [](state::Ref& ref) { return std::make_shared<OnDiskLayout>(layoutRootsOf(*ref.watch(platformDirectoriesProvider))); },
    state::Lifetime::KeepAlive);

namespace detail {
using FolderOf = QString (OnDiskLayout::*)();
using ConstFolderOf = QString (OnDiskLayout::*)() const;
inline state::Provider<QString> folderProvider(std::string name, FolderOf of) {
  return state::Provider<QString>(
      std::move(name), [of](state::Ref& ref) { return (ref.watch(onDiskLayoutProvider).get()->*of)(); },
      state::Lifetime::KeepAlive);
}
inline state::Provider<QString> folderProvider(std::string name, ConstFolderOf of) {
  return state::Provider<QString>(
      std::move(name), [of](state::Ref& ref) { return (ref.watch(onDiskLayoutProvider).get()->*of)(); },
      state::Lifetime::KeepAlive);
}
}  // namespace detail

inline const auto applicationSupportPathProvider =
    detail::folderProvider("applicationSupportPathProvider", &OnDiskLayout::applicationSupportPath);
inline const auto depsPathProvider = detail::folderProvider("depsPathProvider", &OnDiskLayout::depsPath);
inline const auto blenderFilePathProvider =
    detail::folderProvider("blenderFilePathProvider", &OnDiskLayout::blenderFilePath);
inline const auto persistedLogDirectoryProvider =
    detail::folderProvider("persistedLogDirectoryProvider", &OnDiskLayout::persistedLogDirectory);
inline const auto localDatabaseDirectoryProvider =
    detail::folderProvider("localDatabaseDirectoryProvider", &OnDiskLayout::localDatabaseDirectory);
inline const auto cachePathProvider = detail::folderProvider("cachePathProvider", &OnDiskLayout::cachePath);
inline const auto boxStorePathProvider = detail::folderProvider("boxStorePathProvider", &OnDiskLayout::boxStorePath);
inline const auto tmpDirectoryProvider = detail::folderProvider("tmpDirectoryProvider", &OnDiskLayout::tmpDirectory);

// The folders inside tmp come after it, so they never outlive its emptying.
inline const state::Provider<QString> tmpDownloadDirectoryProvider(
    "tmpDownloadDirectoryProvider",
    [](state::Ref& ref) {
      ref.watch(tmpDirectoryProvider);
      return ref.watch(onDiskLayoutProvider)->tmpDownloadDirectory();
    },
    state::Lifetime::KeepAlive);
inline const state::Provider<QString> tmpLogDirectoryProvider(
    "tmpLogDirectoryProvider",
    [](state::Ref& ref) {
      ref.watch(tmpDirectoryProvider);
      return ref.watch(onDiskLayoutProvider)->tmpLogDirectory();
    },
    state::Lifetime::KeepAlive);

inline const auto documentsPathProvider = detail::folderProvider("documentsPathProvider", &OnDiskLayout::documentsPath);
inline const auto scenesFolderProvider = detail::folderProvider("scenesFolderProvider", &OnDiskLayout::scenesFolder);
inline const auto backupScenesFolderProvider =
    detail::folderProvider("backupScenesFolderProvider", &OnDiskLayout::backupScenesFolder);
inline const auto imageCachePathProvider =
    detail::folderProvider("imageCachePathProvider", &OnDiskLayout::imageCachePath);

}  // namespace vorlane
