#pragma once

// The platform's picker for one file.

#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

#include <QCoro/QCoroTask>

#include "app/platform/picker_folders.h"

#include <QQmlEngine>
#include <QQuickWindow>

namespace vorlane {

class FilePicker {
 public:
  virtual ~FilePicker() = default;
  // The chosen file's absolute path, or none when the user cancels. `nameFilters` as
  // "Applications (*.app)"; empty: any file. The picker opens in the folder of the file last picked
  // with the same filters in this run, else in the home folder.
  virtual QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList nameFilters) = 0;
};

// A Qt Quick file dialog shown over the given window.
class QtFilePicker final : public FilePicker {
 public:
  QtFilePicker(QQmlEngine* engine, QQuickWindow* window) : engine_(engine), window_(window) {}
  QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList nameFilters) override;

 private:
  QPointer<QQmlEngine> engine_;
  QPointer<QQuickWindow> window_;
  PickerFolders folders_;
};

}  // namespace vorlane
