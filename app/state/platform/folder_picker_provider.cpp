/*
 * Builds the Qt folder picker from the main window.
 */
#include "app/state/platform/folder_picker_provider.h"

#include <QQuickView>

#include "app/state/platform/window_manager_provider.h"

namespace vorlane {

const state::Provider<std::shared_ptr<FolderPicker>> folderPickerProvider(
    "folderPickerProvider",
    [](state::Ref& ref) -> std::shared_ptr<FolderPicker> {
      // engine() belongs to QQuickView, hence the cast; with another kind of window, or none, both
      // arguments are null.
      auto* view = qobject_cast<QQuickView*>(ref.watch(mainWindowProvider).data());
      return std::make_shared<QtFolderPicker>(view ? view->engine() : nullptr, view);
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
