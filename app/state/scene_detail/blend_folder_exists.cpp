/*
 * Finds a scene's folder by composable uid and then checks the disk for it; buildAsync() ties that
 * lookup to the version's state.
 */
#include "app/state/scene_detail/blend_folder_exists.h"

#include <QFileInfo>

#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/composables/dep_folders.h"
#include "app/storage/dep_files.h"

namespace vorlane {

namespace blend_folder_exists {
namespace {

QCoro::Task<BlendFolderExists> lookup(std::string composableUid, DepFiles::Folders folders) {
  const std::optional<QString> folder =
      co_await DepFiles::getBlendSceneFolderByComposableUid(std::move(composableUid), std::move(folders));
  // No folder found leaves `folder` unset. A folder found whose path is not a directory also gives
  // false, but still carries the path.
  if (!folder) co_return BlendFolderExists{false, std::nullopt};
  co_return BlendFolderExists{QFileInfo(*folder).isDir(), folder};
}

}  // namespace
}  // namespace blend_folder_exists

// Not a coroutine itself: it returns the task of lookup(), which owns its arguments, so nothing
// touches this instance after a suspension.
QCoro::Task<BlendFolderExists> BlendFolderExistsController::buildAsync() {
  // Watched before the first suspension: a rebuild replaces this instance.
  state::Ref& r = ref();
  // A key without a version watches the state of id 0.
  r.watch(composableVersionStateControllerProvider(key_.versionId.value_or(0)));
  return blend_folder_exists::lookup(key_.composableUid, depFoldersOf(r.container()));
}

const state::NotifierFamily<BlendFolderExistsController, BlendFolderKey> blendFolderExistsProvider(
    "blendFolderExistsProvider");

}  // namespace vorlane
