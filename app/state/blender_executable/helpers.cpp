/*
 * Gets facts from Blender by running it and reading its printed text, and from the add-on
 * repository by fetching its index. A version missing from the output gives none, while a failed
 * run raises to the caller. Index reading instead logs its failures and returns them as text
 * beside empty versions. The install functions only build text and run nothing;
 * repositoryProblem() has to be asked before an address goes into installScript(), which inserts
 * it as it stands.
 */
#include "app/state/blender_executable/helpers.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

#include <memory>
#include <stdexcept>

#include "app/platform/program_run.h"
#include "app/utils/instant.h"
#include "app/utils/json.h"
#include "app/utils/logging.h"
#include "app/utils/qt_awaits.h"

namespace vorlane {

namespace {

Logger& blenderHelpersLog() { return Logger::get("blender_executable_helpers"); }
// The same log name as the controller's, so version results appear among its search messages.
Logger& blenderExecutableLog() { return Logger::get("blender_executable_controller"); }

std::string orNone(const std::optional<SemVer>& v) { return v ? v->toString() : std::string("null"); }

}  // namespace

// The arguments are taken by value, so the coroutine owns its copies for as long as the program
// runs.
QCoro::Task<QString> BlenderExecutableHelpers::runBlender(QString executablePath, QStringList arguments,
                                                          std::chrono::milliseconds timeout, RunPriority priority) {
  QString output = co_await runProgramForOutput(executablePath, arguments, timeout, priority);
  co_return QString(output);
}

std::optional<SemVer> BlenderExecutableHelpers::blenderVersionFromOutput(const QString& output) {
  // All three numbers are required: "Blender 4.4.3" gives 4.4.3, while "Blender 4.4" does not
  // match. The first match in the output counts.
  static const QRegularExpression pattern(QStringLiteral("Blender (\\d+\\.\\d+\\.\\d+)"));
  const QRegularExpressionMatch m = pattern.match(output);
  if (!m.hasMatch()) {
    blenderExecutableLog().warning("Blender version not found");
    return std::nullopt;
  }
  const std::string text = m.captured(1).toStdString();
  // The pattern does not limit the number of digits, so text that matches may still be refused by
  // the parser; that too counts as no version.
  try {
    SemVer version = SemVer::parse(text);
    blenderExecutableLog().info("Blender version: " + text);
    return version;
  } catch (const std::exception& e) {
    blenderExecutableLog().severe(std::string("Blender version not readable: ") + e.what());
    return std::nullopt;
  }
}

// Prints one line for each add-on, such as: Vorlane Link (1, 4, 2). pluginVersionFromOutput()
// relies on this exact form, so the two must change together. A missing key prints None through
// get() instead of stopping the script with a KeyError.
QString BlenderExecutableHelpers::probeScript() {
  return QStringLiteral(
      "import addon_utils\n"
      "for mod in addon_utils.modules():\n"
      "    print(mod.bl_info.get(\"name\"), mod.bl_info.get(\"version\"))");
}

std::optional<SemVer> BlenderExecutableHelpers::pluginVersionFromOutput(const std::string& displayName,
                                                                        const QString& output) {
  // The name is matched as literal text: a point or bracket in it must not widen the match.
  const QRegularExpression pattern(QRegularExpression::escape(QString::fromStdString(displayName)) +
                                   QStringLiteral(" \\((\\d+), (\\d+), (\\d+)\\)"));
  const QRegularExpressionMatch m = pattern.match(output);
  if (!m.hasMatch()) {
    blenderHelpersLog().warning("Vorlane Link version not found");
    return std::nullopt;
  }
  // Turns Python's tuple form into version text: the captures 1, 4 and 2 become "1.4.2".
  const std::string text =
      (m.captured(1) + QLatin1Char('.') + m.captured(2) + QLatin1Char('.') + m.captured(3)).toStdString();
  blenderHelpersLog().info(displayName + " version: " + text);
  try {
    return SemVer::parse(text);
  } catch (const std::exception& e) {
    blenderHelpersLog().severe(std::string("add-on version not readable: ") + e.what());
    return std::nullopt;
  }
}

QCoro::Task<std::optional<SemVer>> BlenderExecutableHelpers::isBlenderPluginInstalled(
    std::string displayName, QString executablePath, std::chrono::milliseconds timeout) {
  // Blender handles its arguments in order, so -b stands first to keep the window from opening; in
  // this mode Blender also quits after the expression instead of waiting for a user.
  const QStringList arguments{QStringLiteral("-b"), QStringLiteral("--python-expr"), probeScript()};
  const QString output = co_await runBlender(executablePath, arguments, timeout);
  blenderHelpersLog().finest(output.toStdString());
  std::optional<SemVer> version = pluginVersionFromOutput(displayName, output);
  co_return std::optional<SemVer>(version);
}

// Without its last slash, an address ending in "/addons/" yields "/addons/index.json" and not
// "/addons//index.json". The install script compares addresses as exact text, so one common form
// matters there too.
QString BlenderExecutableHelpers::repositoryAddress(const ServiceConfig& config) {
  return config.addonIndexUrl.toString(QUrl::StripTrailingSlash);
}

std::optional<std::string> BlenderExecutableHelpers::repositoryProblem(const ServiceConfig& config) {
  const QString address = repositoryAddress(config);
  if (!config.isAllowedServerUrl(config.addonIndexUrl)) {
    return "The add-on repository address must use https: " + address.toStdString();
  }
  // installScript() puts the address between plain double quotes in Python code, where a quote, a
  // backslash or a line break would end or alter the text.
  for (const QChar c : address) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('\\') ||
        c.category() == QChar::Other_Control) {
      return "The add-on repository address holds a character it may not hold: " + address.toStdString();
    }
  }
  return std::nullopt;
}

QCoro::Task<AddonIndexRead> BlenderExecutableHelpers::readAddonIndex(ServiceConfig config,
                                                                     std::chrono::milliseconds timeout) {
  const QString address = repositoryAddress(config);
  AddonIndexRead read;
  // A refused address ends here, before any request is made.
  if (auto problem = repositoryProblem(config)) {
    read.error = *problem;
    co_return AddonIndexRead(read);
  }
  try {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(address + QStringLiteral("/index.json")));
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    // The manager is the reply's parent. Being declared later, the reply is destroyed first and
    // leaves its parent, so it is not deleted twice.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    co_await replyFinished(reply.get());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP answer came at all, as with a failed connection. A 404 also sets an
    // error on the reply, but it has a status and is reported by the next test instead.
    if (reply->error() != QNetworkReply::NoError && status == 0)
      throw std::runtime_error(reply->errorString().toStdString());
    if (status != 200) {
      blenderHelpersLog().warning("Failed to fetch index.json: " + std::to_string(status));
      read.error = "The add-on index answered " + std::to_string(status);
      co_return AddonIndexRead(read);
    }
    read.latest = latestVersionsFromIndex(reply->readAll());
    blenderHelpersLog().fine("linkPluginLatestVersion=" + orNone(read.latest.first));
    blenderHelpersLog().fine("assetPrepPluginLatestVersion=" + orNone(read.latest.second));
    blenderHelpersLog().finest("index.json fetched from " + address.toStdString());
  } catch (const std::exception& e) {
    blenderHelpersLog().severe(std::string("Error fetching index.json: ") + e.what());
    // Keeps a failed read from carrying versions beside its error text.
    read.latest = {};
    read.error = std::string("The add-on index could not be read: ") + e.what();
  }
  co_return AddonIndexRead(read);
}

// Drops the error text, so a failed read looks the same as an index without the two add-ons;
// readAddonIndex() tells them apart.
QCoro::Task<PluginLatestVersions> BlenderExecutableHelpers::getPluginLatestVersion(ServiceConfig config,
                                                                                   std::chrono::milliseconds timeout) {
  const AddonIndexRead read = co_await readAddonIndex(std::move(config), timeout);
  co_return PluginLatestVersions(read.latest);
}

QString BlenderExecutableHelpers::installScript(const QString& address, const std::string& packageId) {
  // Nothing is escaped here: the address must have passed repositoryProblem(), and the id must
  // hold no quote or backslash either.
  const QString a = QLatin1Char('"') + address + QLatin1Char('"');
  const QString id = QLatin1Char('"') + QString::fromStdString(packageId) + QLatin1Char('"');
  // The script looks the repository up by its address and adds it if absent, then looks again,
  // because a Blender operator returns a status and not the new object. The old package is removed
  // before the install, and the saved preferences keep an added repository for later runs.
  return QStringLiteral(
             "import bpy\n"
             "extenson_repo = None\n"
             "\n"
             "def get_extension_repo():\n"
             "    extension_repo = None\n"
             "    for repo in bpy.context.preferences.extensions.repos:\n"
             "        if repo.remote_url == ") +
         a +
         QStringLiteral(
             ":\n"
             "            extension_repo = repo\n"
             "            break\n"
             "    return extension_repo\n"
             "\n"
             "extension_repo = get_extension_repo()\n"
             "if extension_repo is None:\n"
             "    bpy.ops.preferences.extension_repo_add(remote_url=") +
         a +
         QStringLiteral(
             ")\n"
             "    extension_repo = get_extension_repo()\n"
             "bpy.ops.extensions.package_uninstall(pkg_id=") +
         id + QStringLiteral(", repo_directory=extension_repo.directory)\n") +
         QStringLiteral("bpy.ops.extensions.package_install(pkg_id=") + id +
         QStringLiteral(
             ", repo_directory=extension_repo.directory)\n"
             "\n"
             "bpy.ops.wm.save_userpref()\n");
}

// For vorlane_link the text is: STATUS Installed "vorlane_link". The closing quote keeps a search
// for it from matching a longer id that begins the same way.
QString BlenderExecutableHelpers::installMarker(const std::string& packageId) {
  return QStringLiteral("STATUS Installed \"") + QString::fromStdString(packageId) + QLatin1Char('"');
}

}  // namespace vorlane
