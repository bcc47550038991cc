#include "app/platform/preferences_store.h"

#include <QSettings>

namespace vorlane {

QtPreferencesStore::QtPreferencesStore() : settings_(std::make_unique<QSettings>()) {}
QtPreferencesStore::QtPreferencesStore(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}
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
