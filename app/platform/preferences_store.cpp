#include "app/platform/preferences_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "app/utils/private_files.h"

namespace vorlane {

// The settings are the user's alone. Made before the first write, the file keeps its mode: each
// write replaces it by a copy that takes the old file's mode.
QtPreferencesStore::QtPreferencesStore() : settings_(std::make_unique<QSettings>()) {
#if !defined(Q_OS_DARWIN)
  // An ini file in the organisation's own folder; macOS's store is the system's to keep.
  const QString file = settings_->fileName();
  makePrivateFolder(QFileInfo(file).absolutePath());
  makePrivateFile(file);
#endif
}

QtPreferencesStore::QtPreferencesStore(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {
  // The folder is the caller's: made as the settings would make it, not closed.
  QDir().mkpath(QFileInfo(iniFile).absolutePath());
  makePrivateFile(iniFile);
}
QtPreferencesStore::~QtPreferencesStore() = default;

std::optional<std::string> QtPreferencesStore::getString(const std::string& key) const {
  const QVariant v = settings_->value(QString::fromStdString(key));
  if (!v.isValid()) return std::nullopt;
  return v.toString().toStdString();
}

void QtPreferencesStore::setString(const std::string& key, const std::string& value) {
  settings_->setValue(QString::fromStdString(key), QString::fromStdString(value));
}

std::optional<std::int64_t> QtPreferencesStore::getInt(const std::string& key) const {
  const QVariant v = settings_->value(QString::fromStdString(key));
  if (!v.isValid()) return std::nullopt;
  bool ok = false;
  const qlonglong n = v.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

void QtPreferencesStore::setInt(const std::string& key, std::int64_t value) {
  settings_->setValue(QString::fromStdString(key), static_cast<qlonglong>(value));
}

void QtPreferencesStore::remove(const std::string& key) { settings_->remove(QString::fromStdString(key)); }

void QtPreferencesStore::sync() { settings_->sync(); }

}  // namespace vorlane
