#pragma once

// A machine of a test's own for the Blender holders: a root and a home in a temporary folder,
// stand-in Blender programs written there (small shell scripts, run as real processes), the
// local settings in a real file and the fake cloud as the add-on repository.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/preferences_store.h"
#include "app/state/blender_executable/blender_executable_controller.h"
#include "app/state/blender_executable/vorlane_asset_prep_plugin/vorlane_asset_prep_controller.h"
#include "app/state/blender_executable/vorlane_link_plugin/vorlane_link_controller.h"
#include "app/state/container.h"
#include "app/state/platform/blender_search_provider.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/settings/local_settings_controller.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/service_config_fixture.h"
#include "tools/fake_cloud/fake_cloud.h"

namespace vorlane::fakes {

struct BlenderMachine {
  QTemporaryDir dir;
  QString root = dir.filePath(QStringLiteral("root"));
  QString home = dir.filePath(QStringLiteral("home"));
  QString bin = dir.filePath(QStringLiteral("bin"));  // on the search path
  QString prefsFile = dir.filePath(QStringLiteral("prefs.ini"));
  BlenderRunLimits limits;

  BlenderMachine() {
    for (const QString& d : {root, home, bin}) QDir().mkpath(d);
  }

  BlenderSearchRoots roots() const { return BlenderSearchRoots{root, home, bin}; }

  // A program at `path` that runs `body` (sh); `log` names a file each run appends its
  // arguments' first word to.
  QString program(const QString& path, const std::string& body, bool executable = true) const {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("#!/bin/sh\necho \"$1\" >> \"" + runsFile().toUtf8() + "\"\n" + QByteArray::fromStdString(body) + "\n");
    f.close();
    f.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                : QFile::ReadOwner | QFile::WriteOwner);
    return path;
  }
  // A Blender that reports `version` and, when probed, lists `addons` (lines as Blender prints them).
  QString blender(const QString& path, const std::string& versionLine, const std::string& addons = {},
                  const std::string& onScript = {}) const {
    return program(path, "case \"$1\" in\n  --version) printf '%s\\n' '" + versionLine +
                             "' 'build date: 2025-01-01';;\n  -b) printf '%s\\n' '" + addons + "'\n" + onScript +
                             ";;\nesac");
  }
  QString runsFile() const { return dir.filePath(QStringLiteral("runs.txt")); }
  // The first words of every run so far.
  QStringList runs() const {
    QFile f(runsFile());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  void storeChoice(std::optional<std::string> path, std::optional<SemVer> version) const {
    LocalSettingsStateInitialized s;
    s.blenderExecutablePath = std::move(path);
    s.blenderExecutableVersion = version;
    QtPreferencesStore(prefsFile).setString(LocalSettingsController::kKey, LocalSettingsState(s).toJson().dump());
  }
  LocalSettingsStateInitialized stored() const {
    const auto text = QtPreferencesStore(prefsFile).getString(LocalSettingsController::kKey);
    if (!text) return {};
    const LocalSettingsState s = LocalSettingsState::fromJson(json::parse(*text));
    return s.loaded() ? *s.loaded() : LocalSettingsStateInitialized{};
  }

  std::unique_ptr<state::Container> container(const ServiceConfig& config) const {
    return std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(preferencesProvider, std::make_shared<QtPreferencesStore>(prefsFile)),
        state::overrideWithValue(blenderSearchRootsProvider, roots()),
        state::overrideWithValue(blenderRunLimitsProvider, limits),
        state::overrideWithValue(serviceConfigProvider, config)});
  }
};

// The holders as the root view starts them: settings first, then the executable, then the add-ons.
inline void startBlenderHolders(state::Container& c, bool withPlugins = true) {
  c.read(localSettingsStateProvider);
  c.read(blenderExecutableControllerProvider);
  if (withPlugins) {
    c.read(vorlaneLinkPluginControllerProvider);
    c.read(vorlaneAssetPrepPluginControllerProvider);
  }
}

inline bool waitForExecutable(state::Container& c, int timeoutMs = 20000) {
  return processEventsUntil([&] { return !c.read(blenderExecutableControllerProvider).isUninitialized(); }, timeoutMs);
}

}  // namespace vorlane::fakes
