#pragma once

// Where a picker opens: the folder last used for that kind of pick in this run, else the caller's
// start folder, else the home folder; never the process's working folder.

#include <QString>

#include <map>

namespace vorlane {

class PickerFolders {
 public:
  // The first of these that exists: the last folder of `kind`, `fallback`, the home folder.
  QString startFor(const QString& kind, const QString& fallback = {}) const;
  void remember(const QString& kind, const QString& folder) { last_[kind] = folder; }

 private:
  std::map<QString, QString> last_;
};

}  // namespace vorlane
