#pragma once

// The platform's folder picker.

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/platform/picker_folders.h"

#include <QQmlEngine>
#include <QQuickWindow>

namespace vorlane {

class FolderPicker {
 public:
  virtual ~FolderPicker() = default;
  // The chosen folder's absolute path, or none when the user cancels. The picker opens in the
  // last folder chosen in this run, else in `startFolder` when it exists, else in the home folder.
  virtual QCoro::Task<std::optional<QString>> pickFolder(QString title, QString startFolder) = 0;
};

// A Qt Quick folder dialog shown over the given window.
class QtFolderPicker final : public FolderPicker {
 public:
  QtFolderPicker(QQmlEngine* engine, QQuickWindow* window) : engine_(engine), window_(window) {}
  QCoro::Task<std::optional<QString>> pickFolder(QString title, QString startFolder) override;

 private:
  QPointer<QQmlEngine> engine_;
  QPointer<QQuickWindow> window_;
  PickerFolders folders_;
};

}  // namespace vorlane
