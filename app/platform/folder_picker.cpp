#include "app/platform/folder_picker.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include <QCoro/QCoroSignal>

#include "app/platform/signal_bridge.h"

#include <stdexcept>

namespace vorlane {

// Qt's own dialog chooses the highlighted subfolder, and has none to choose inside an empty folder,
// where its "Open" stays inactive: there the shown folder itself is the choice.
constexpr char kFolderDialog[] = R"(import QtQuick
import QtQuick.Dialogs
FolderDialog {
    signal done(int ok)
    onAccepted: done(1)
    onRejected: done(0)
    function chooseShownIfNone() {
        if (visible && selectedFolder.toString() === "" && currentFolder.toString() !== "") selectedFolder = currentFolder
    }
    onCurrentFolderChanged: Qt.callLater(chooseShownIfNone)
    onVisibleChanged: Qt.callLater(chooseShownIfNone)
}
)";

QCoro::Task<std::optional<QString>> QtFolderPicker::pickFolder(QString title, QString startFolder) {
  if (!engine_) throw std::runtime_error("folder picker has no engine");
  QQmlComponent component(engine_);
  component.setData(kFolderDialog, QUrl());
  std::unique_ptr<QObject> dialog(component.create());
  if (!dialog) throw std::runtime_error("folder picker failed: " + component.errorString().toStdString());
  dialog->setProperty("title", title);
  // Where the user last went, else where scenes are kept.
  dialog->setProperty("currentFolder", QUrl::fromLocalFile(folders_.startFor({}, startFolder)));
  if (window_) dialog->setProperty("parentWindow", QVariant::fromValue(window_.data()));
  SignalBridge bridge;
  QObject::connect(dialog.get(), SIGNAL(done(int)), &bridge, SLOT(fireInt(int)));
  QMetaObject::invokeMethod(dialog.get(), "open");
  // A dialog that could not load its implementation never answers: fail instead of waiting.
  if (!dialog->property("visible").toBool()) throw std::runtime_error("folder picker could not open");
  const int ok = co_await qCoro(&bridge, &SignalBridge::firedInt);
  if (!ok) co_return std::nullopt;
  const QUrl folder = dialog->property("selectedFolder").toUrl();
  if (folder.isEmpty() || !folder.isLocalFile()) co_return std::nullopt;
  folders_.remember({}, folder.toLocalFile());
  co_return folder.toLocalFile();
}

}  // namespace vorlane
