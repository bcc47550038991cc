/*
 * Chooses a picker's start folder, testing the candidates on disk at each call.
 */
#include "app/platform/picker_folders.h"

#include <QDir>

namespace vorlane {

QString PickerFolders::startFor(const QString& kind, const QString& fallback) const {
  const auto last = last_.find(kind);
  for (const QString& folder : {last == last_.end() ? QString() : last->second, fallback}) {
    // The empty check must come first: QDir takes an empty path as the working folder, which would
    // pass.
    if (!folder.isEmpty() && QDir(folder).exists()) return folder;
  }
  return QDir::homePath();
}

}  // namespace vorlane
