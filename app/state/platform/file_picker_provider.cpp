/*
 * Builds the Qt file picker from the main window and its QML engine.
 */
#include "app/state/platform/file_picker_provider.h"

#include <QQuickView>

#include "app/state/platform/window_manager_provider.h"

namespace vorlane {

const state::Provider<std::shared_ptr<FilePicker>> filePickerProvider(
    "filePickerProvider",
    [](state::Ref& ref) -> std::shared_ptr<FilePicker> {
      // Null when there is no window or it is not a QQuickView; the picker is still made then.
      auto* view = qobject_cast<QQuickView*>(ref.watch(mainWindowProvider).data());
      return std::make_shared<QtFilePicker>(view ? view->engine() : nullptr, view);
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
