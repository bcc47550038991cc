#include "app/state/platform/folder_picker_provider.h"

#include <QQuickView>

#include "app/platform/window_manager.h"

namespace vorlane {

const state::Provider<std::shared_ptr<FolderPicker>> folderPickerProvider(
    "folderPickerProvider",
    [](state::Ref&) -> std::shared_ptr<FolderPicker> {
      auto* view = qobject_cast<QQuickView*>(QtWindowManager::shared()->window());
      return std::make_shared<QtFolderPicker>(view ? view->engine() : nullptr, view);
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
