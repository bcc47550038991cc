/*
 * Defines the folder providers over one shared OnDiskLayout, which is built from the platform's
 * support, cache and document roots. Most are made by detail::folderProvider, which binds a name
 * to a layout method and calls it when the provider is read. The two folders inside tmp are
 * written out by hand because they must read tmpDirectoryProvider first.
 */
#include "app/state/directories/directory_providers.h"

namespace vorlane {

// Watches the platform directories, so the folders derived from this layout follow the same roots.
const state::Provider<std::shared_ptr<OnDiskLayout>> onDiskLayoutProvider(
    "onDiskLayoutProvider",
    [](state::Ref& ref) {
      return std::make_shared<OnDiskLayout>(layoutRootsOf(*ref.watch(platformDirectoriesProvider)));
    },
    state::Lifetime::KeepAlive);

// folderProvider has an overload for const and one for non-const layout methods; the method's own
// signature picks between them, here and below.
const state::Provider<QString> applicationSupportPathProvider =
    detail::folderProvider("applicationSupportPathProvider", &OnDiskLayout::applicationSupportPath);

const state::Provider<QString> depsPathProvider = detail::folderProvider("depsPathProvider", &OnDiskLayout::depsPath);

const state::Provider<QString> blenderFilePathProvider =
    detail::folderProvider("blenderFilePathProvider", &OnDiskLayout::blenderFilePath);

const state::Provider<QString> persistedLogDirectoryProvider =
    detail::folderProvider("persistedLogDirectoryProvider", &OnDiskLayout::persistedLogDirectory);

const state::Provider<QString> localDatabaseDirectoryProvider =
    detail::folderProvider("localDatabaseDirectoryProvider", &OnDiskLayout::localDatabaseDirectory);

const state::Provider<QString> cachePathProvider =
    detail::folderProvider("cachePathProvider", &OnDiskLayout::cachePath);

const state::Provider<QString> temporaryListDirectoryProvider =
    detail::folderProvider("temporaryListDirectoryProvider", &OnDiskLayout::temporaryListDirectory);
const state::Provider<QString> boxStorePathProvider =
    detail::folderProvider("boxStorePathProvider", &OnDiskLayout::boxStorePath);

const state::Provider<QString> tmpDirectoryProvider =
    detail::folderProvider("tmpDirectoryProvider", &OnDiskLayout::tmpDirectory);

const state::Provider<QString> tmpDownloadDirectoryProvider(
    "tmpDownloadDirectoryProvider",
    [](state::Ref& ref) {
      // The value is dropped on purpose: the read makes sure tmp has been emptied before the
      // folder inside it is asked for. In the other order, the emptying could remove that folder.
      ref.watch(tmpDirectoryProvider);
      return ref.watch(onDiskLayoutProvider)->tmpDownloadDirectory();
    },
    state::Lifetime::KeepAlive);

const state::Provider<QString> tmpLogDirectoryProvider(
    "tmpLogDirectoryProvider",
    [](state::Ref& ref) {
      // Same order as for downloads, so early log files are not swept away with the old tmp
      // content.
      ref.watch(tmpDirectoryProvider);
      return ref.watch(onDiskLayoutProvider)->tmpLogDirectory();
    },
    state::Lifetime::KeepAlive);

const state::Provider<QString> documentsPathProvider =
    detail::folderProvider("documentsPathProvider", &OnDiskLayout::documentsPath);

const state::Provider<QString> scenesFolderProvider =
    detail::folderProvider("scenesFolderProvider", &OnDiskLayout::scenesFolder);

const state::Provider<QString> backupScenesFolderProvider =
    detail::folderProvider("backupScenesFolderProvider", &OnDiskLayout::backupScenesFolder);

// networkImageCacheProvider takes this folder as its disk store.
const state::Provider<QString> imageCachePathProvider =
    detail::folderProvider("imageCachePathProvider", &OnDiskLayout::imageCachePath);

}  // namespace vorlane
