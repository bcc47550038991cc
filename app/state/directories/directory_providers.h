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

extern const state::Provider<std::shared_ptr<OnDiskLayout>> onDiskLayoutProvider;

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

extern const state::Provider<QString> applicationSupportPathProvider;
extern const state::Provider<QString> depsPathProvider;
extern const state::Provider<QString> blenderFilePathProvider;
extern const state::Provider<QString> persistedLogDirectoryProvider;
extern const state::Provider<QString> localDatabaseDirectoryProvider;
extern const state::Provider<QString> temporaryListDirectoryProvider;
extern const state::Provider<QString> cachePathProvider;
extern const state::Provider<QString> boxStorePathProvider;
extern const state::Provider<QString> tmpDirectoryProvider;

// The folders inside tmp come after it, so they never outlive its emptying.
extern const state::Provider<QString> tmpDownloadDirectoryProvider;
extern const state::Provider<QString> tmpLogDirectoryProvider;

extern const state::Provider<QString> documentsPathProvider;
extern const state::Provider<QString> scenesFolderProvider;
extern const state::Provider<QString> backupScenesFolderProvider;
extern const state::Provider<QString> imageCachePathProvider;

}  // namespace vorlane
