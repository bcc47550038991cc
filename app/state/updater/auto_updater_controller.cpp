/*
 * Runs a delayed check that fetches a small JSON record from the update host, compares its build
 * number with the package's, and starts the native updater when the record's is higher. build()
 * launches the check and keeps nothing of its result; all data passes through locals of the
 * coroutine and values read from the container. A refused host, a status other than 200, malformed
 * JSON or a non-integer build number ends the check with an exception before the native updater is
 * touched.
 */
#include "app/state/updater/auto_updater_controller.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <chrono>
#include <stdexcept>

#include "app/platform/native_updater.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/native_updater_provider.h"
#include "app/state/version/version_controller.h"
#include "app/utils/async.h"
#include "app/utils/clock.h"
#include "app/utils/logging.h"
#include "app/utils/qt_awaits.h"

namespace vorlane {

namespace auto_updater {
namespace {

Logger& log() { return Logger::get("auto_updater_controller"); }

// Joins without doubling the slash: a host path "/base/" or "/base" with "/macos/appcast.json"
// gives "/base/macos/appcast.json". The rest of the host's address is kept.
QUrl withPath(const QUrl& host, const QString& path) {
  QUrl u = host;
  QString base = u.path();
  while (base.endsWith('/')) base.chop(1);
  u.setPath(base + path);
  return u;
}

}  // namespace
}  // namespace auto_updater

// The check gets the container rather than this holder, so it touches no member after its waits.
// The state stays false whatever the check finds.
bool AutoUpdaterController::build() {
  launch(runUpdateCheck(ref().container()), "update check");
  return false;
}

QCoro::Task<> runUpdateCheck(state::Container& container) {
  auto_updater::log().finer("initializing auto updater controller");
  auto delay = container.read(delayProvider);
  co_await delay->wait(std::chrono::seconds(2));
  const PackageInfo info = container.read(packagenInfoStateProvider);
  auto_updater::log().finer("packageVersion=" + info.version + " packageBuildNumber=" + info.buildNumber);
  const QUrl host = container.read(updateHostProvider);
  // Tested before the first request, since both the JSON record and the native updater's feed come
  // from this host.
  if (!container.read(serviceConfigProvider).isAllowedServerUrl(host)) {
    throw std::runtime_error("update host must use https: " + host.toString().toStdString());
  }

  // Declared before the reply so that it is destroyed after it: the manager is the reply's parent
  // and would otherwise delete it first.
  QNetworkAccessManager network;
  QNetworkRequest request(auto_updater::withPath(host, "/macos/appcast.json"));
  std::unique_ptr<QNetworkReply> reply(network.get(request));
  co_await replyFinished(reply.get());
  // Without an HTTP answer the attribute is empty and toInt() gives 0, which takes the failure
  // path below.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray body = reply->readAll();
  if (status != 200) {
    const std::string reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
    throw std::runtime_error("reasonPhrase=" + reason + " body=" + body.toStdString() +
                             " statusCode=" + std::to_string(status));
  }
  const AppCast cast = AppCast::fromJson(json::parse(body.toStdString(), "AppCast"));
  auto_updater::log().finer("appCastData=" + cast.toString());
  if (cast.isNewerThan(info.buildNumber)) {
    auto_updater::log().info("update available!");
    auto updater = container.read(nativeUpdaterProvider);
    // The JSON record only decides; the native updater gets its own feed, the XML beside it. The
    // address is awaited first so the check below runs against it.
    co_await updater->setFeedUrl(auto_updater::withPath(host, "/macos/appcast.xml"));
    co_await updater->setScheduledCheckInterval(0);
    co_await updater->checkForUpdates(false);
  } else {
    auto_updater::log().finer("no update available packageBuildNumber=" + info.buildNumber +
                              " appCastData.buildNumber=" + cast.buildNumber);
  }
}

const state::Provider<QUrl> updateHostProvider(
    "updateHostProvider", [](state::Ref& ref) { return ref.watch(serviceConfigProvider).updateUrl; },
    state::Lifetime::KeepAlive);

const state::NotifierProvider<AutoUpdaterController> autoUpdateControllerProvider("autoUpdateControllerProvider",
                                                                                  state::Lifetime::KeepAlive);

}  // namespace vorlane
