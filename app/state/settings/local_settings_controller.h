#pragma once

// Loads the local settings once at start, publishes them and writes the whole text back after
// every change.

#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/state/settings/local_settings_state.h"

namespace vorlane {

class LocalSettingsController final : public state::StateHolder<LocalSettingsState> {
 public:
  static constexpr char kKey[] = "localSettings_v1";
  // Where an unreadable stored text is kept before the defaults replace it.
  static constexpr char kBackupKey[] = "localSettings_v1_unreadable";

  QCoro::Task<> addUserDownloadedComposable(std::string versionUid);
  QCoro::Task<> setForceStripeLivemode(bool value);
  QCoro::Task<> setSceneDefaultLocation(std::optional<std::string> path);
  QCoro::Task<> setBlenderExecutable(std::optional<std::string> path, std::optional<SemVer> version);

 protected:
  LocalSettingsState build() override;

 private:
  void load();
  template <typename Change>
  void change(Change&& apply);
};

extern const state::NotifierProvider<LocalSettingsController> localSettingsStateProvider;

}  // namespace vorlane
