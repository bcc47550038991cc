/*
 * Asks the user for one file through a Qt Quick dialog built from inline QML, suspending the
 * calling coroutine until the dialog is accepted or rejected. Both outcomes arrive as one
 * done(int) signal, which a SignalBridge passes to the wait. The dialog and the bridge live in the
 * coroutine's frame, while folders_ belongs to the picker, so the picker must outlive the wait.
 */
#include "app/platform/file_picker.h"

#include <QFileInfo>
#include <QQmlComponent>
#include <QUrl>

#include <QCoro/QCoroSignal>

#include <memory>
#include <stdexcept>

#include "app/platform/signal_bridge.h"

namespace vorlane {

QCoro::Task<std::optional<QString>> QtFilePicker::pickFile(QString title, QStringList nameFilters) {
  if (!engine_) throw std::runtime_error("file picker has no engine");
  QQmlComponent component(engine_);
  component.setData(
      "import QtQuick.Dialogs\nFileDialog { signal done(int ok)\n fileMode: FileDialog.OpenFile\n"
      " onAccepted: done(1)\n onRejected: done(0) }",
      QUrl());
  std::unique_ptr<QObject> dialog(component.create());
  if (!dialog) throw std::runtime_error("file picker failed: " + component.errorString().toStdString());
  dialog->setProperty("title", title);
  if (!nameFilters.isEmpty()) dialog->setProperty("nameFilters", nameFilters);
  // A kind of file is the filters that pick it: a thumbnail's pick does not open among the models.
  const QString kind = nameFilters.join(QStringLiteral(";;"));
  dialog->setProperty("currentFolder", QUrl::fromLocalFile(folders_.startFor(kind)));
  if (window_) dialog->setProperty("parentWindow", QVariant::fromValue(window_.data()));
  SignalBridge bridge;
  // The string-based connect is needed because done is declared in QML and has no C++ member
  // pointer.
  QObject::connect(dialog.get(), SIGNAL(done(int)), &bridge, SLOT(fireInt(int)));
  QMetaObject::invokeMethod(dialog.get(), "open");
  // A dialog that did not open would emit no done, and the wait below would never end.
  if (!dialog->property("visible").toBool()) throw std::runtime_error("file picker could not open");
  const int ok = co_await qCoro(&bridge, &SignalBridge::firedInt);
  if (!ok) co_return std::nullopt;
  const QUrl file = dialog->property("selectedFile").toUrl();
  // A choice that is not a local file counts as a cancel and leaves the remembered folder alone.
  if (file.isEmpty() || !file.isLocalFile()) co_return std::nullopt;
  folders_.remember(kind, QFileInfo(file.toLocalFile()).absolutePath());
  co_return file.toLocalFile();
}

}  // namespace vorlane
