#pragma once

// The lookups both add-on holders share: the headless probe of an installed add-on's version and
// the add-on index's latest versions; and what every Blender run here is built from.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include <QCoro/QCoroTask>

#include "app/constants/service_config.h"
#include "app/data_models/common/sem_ver.h"
#include "app/platform/program_run.h"
#include "app/state/blender_executable/addon_index.h"

namespace vorlane {

// One read of the add-on index: the latest versions, or why it could not be read.
struct AddonIndexRead {
  PluginLatestVersions latest;
  std::optional<std::string> error;
};

class BlenderExecutableHelpers {
 public:
  // Blender started directly with `arguments`; its standard output, or ProgramRunError.
  static QCoro::Task<QString> runBlender(QString executablePath, QStringList arguments,
                                         std::chrono::milliseconds timeout, RunPriority priority = RunPriority::Normal);

  // The first "Blender x.y.z" of a "--version" output; none without one or when it does not parse.
  static std::optional<SemVer> blenderVersionFromOutput(const QString& output);

  // The script that prints every add-on Blender knows with its version tuple.
  static QString probeScript();
  // The version of the add-on named `displayName` in a probe's output, none when it is not listed.
  static std::optional<SemVer> pluginVersionFromOutput(const std::string& displayName, const QString& output);
  static QCoro::Task<std::optional<SemVer>> isBlenderPluginInstalled(std::string displayName, QString executablePath,
                                                                     std::chrono::milliseconds timeout);

  // The repository address as the index, the script and the dialogs use it: no trailing slash.
  static QString repositoryAddress(const ServiceConfig& config);
  // Why the repository may not be used (not https, or not http on loopback against local
  // services; a character that cannot stand in a script literal), or none.
  static std::optional<std::string> repositoryProblem(const ServiceConfig& config);

  static PluginLatestVersions latestVersionsFromIndex(const QByteArray& body) { return addonIndexLatestVersions(body); }
  static QCoro::Task<AddonIndexRead> readAddonIndex(ServiceConfig config, std::chrono::milliseconds timeout);
  // Both none when the index cannot be read (logged, never shown).
  static QCoro::Task<PluginLatestVersions> getPluginLatestVersion(ServiceConfig config,
                                                                  std::chrono::milliseconds timeout);

  // The install script for a validated address and one of the package id constants.
  static QString installScript(const QString& address, const std::string& packageId);
  // What Blender prints once the package is installed.
  static QString installMarker(const std::string& packageId);
};

}  // namespace vorlane
