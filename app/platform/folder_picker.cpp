#include "app/platform/folder_picker.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include <QCoro/QCoroSignal>

#include "app/platform/signal_bridge.h"

#include <stdexcept>

namespace vorlane {

QCoro::Task<std::optional<QString>> QtFolderPicker::pickFolder(QString title) {
  if (!engine_) throw std::runtime_error("folder picker has no engine");
  QQmlComponent component(engine_);
  component.setData("import QtQuick.Dialogs\nFolderDialog { signal done(int ok)\n"
                    " onAccepted: done(1)\n onRejected: done(0) }",
                    QUrl());
  std::unique_ptr<QObject> dialog(component.create());
  if (!dialog) throw std::runtime_error("folder picker failed: " + component.errorString().toStdString());
  dialog->setProperty("title", title);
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
  co_return folder.toLocalFile();
}

}  // namespace vorlane
