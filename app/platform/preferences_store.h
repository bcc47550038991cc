/*
 * Keeps strings and 64-bit integers by key behind an abstract interface, implemented over
 * QSettings. Getters return nullopt for a missing key, so the default is the caller's choice.
 */
#pragma once

// The preferences store: small named values kept across runs.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QSettings;

namespace vorlane {

class PreferencesStore {
 public:
  virtual ~PreferencesStore() = default;
  virtual std::optional<std::string> getString(const std::string& key) const = 0;
  virtual void setString(const std::string& key, const std::string& value) = 0;
  virtual std::optional<std::int64_t> getInt(const std::string& key) const = 0;
  virtual void setInt(const std::string& key, std::int64_t value) = 0;
  virtual void remove(const std::string& key) = 0;
};

// QSettings: the platform's store, or an ini file (tests, demo runs).
class QtPreferencesStore final : public PreferencesStore {
 public:
  QtPreferencesStore();
  explicit QtPreferencesStore(const QString& iniFile);
  // Defined in the .cpp, where QSettings is a complete type, as unique_ptr needs to delete it.
  ~QtPreferencesStore() override;

  std::optional<std::string> getString(const std::string& key) const override;
  void setString(const std::string& key, const std::string& value) override;
  // Converts what is stored, so the text "12" gives 12, while "abc" gives nullopt just as a
  // missing key does.
  std::optional<std::int64_t> getInt(const std::string& key) const override;
  void setInt(const std::string& key, std::int64_t value) override;
  void remove(const std::string& key) override;
  // Writes pending changes out now, rather than when QSettings next does so itself.
  void sync();

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace vorlane
