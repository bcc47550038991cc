/*
 * Collects breadcrumbs and, when a failure is captured, prints it to standard error and posts it
 * as a JSON event. The DSN is parsed once, in the constructor; captureException goes on to the
 * network only when that succeeded and the services allow the address. buildEvent joins the
 * failure with the breadcrumb trail. The post is asynchronous and needs a running event loop, and
 * its outcome is not reported.
 */
#include "app/platform/crash_reporter.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

#include <cstdio>

#include "app/utils/clock.h"
#include "app/utils/log_redaction.h"

namespace vorlane {

std::optional<Dsn> Dsn::parse(std::string_view text) {
  const QUrl url(QString::fromUtf8(text.data(), static_cast<int>(text.size())), QUrl::StrictMode);
  if (!url.isValid() || url.userName().isEmpty() || url.host().isEmpty()) return std::nullopt;
  QString project = url.path();
  while (project.startsWith('/')) project.remove(0, 1);
  // What is left must be a single segment: "/42" gives project 42 and the path /api/42/store/,
  // while "/a/42" and "/42/" are refused.
  if (project.isEmpty() || project.contains('/')) return std::nullopt;
  Dsn dsn;
  dsn.publicKey = url.userName().toStdString();
  // Built from nothing, so that the key and any query of the DSN stay out of the address.
  QUrl store;
  store.setScheme(url.scheme());
  store.setHost(url.host());
  // With no port given this passes -1, which leaves the port unset.
  store.setPort(url.port());
  store.setPath(QStringLiteral("/api/%1/store/").arg(project));
  dsn.storeUrl = store;
  return dsn;
}

// The DSN is read from services_, not from the parameter, which has been moved from by then.
// Members are initialised in the order of their declaration, so services_ must stay declared
// before dsn_.
HttpCrashReporter::HttpCrashReporter(ServiceConfig services, std::string release, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      dsn_(Dsn::parse(services_.crashDsn)),
      release_(std::move(release)),
      network_(new QNetworkAccessManager(this)) {}

HttpCrashReporter::~HttpCrashReporter() = default;

void HttpCrashReporter::addBreadcrumb(Breadcrumb crumb) { ring_.push(std::move(crumb)); }

// Redacts the text and the place itself, so callers pass them raw. Each call makes a new event id.
Json HttpCrashReporter::buildEvent(const std::string& type, const std::string& value, std::string_view where) const {
  Json crumbs = Json::array();
  for (const auto& c : ring_.snapshot()) {
    crumbs.push_back(
        Json{{"timestamp", c.timestamp.toIso()}, {"message", c.message}, {"level", c.level}, {"data", c.data}});
  }
  return Json{
      {"event_id", QUuid::createUuid().toString(QUuid::Id128).toStdString()},
      {"timestamp", SystemClock().now().toIso()},
      {"platform", "native"},
      {"level", "error"},
      {"release", release_},
      {"culprit", redactForLog(where)},
      {"exception", {{"values", Json::array({Json{{"type", type}, {"value", redactForLog(value)}}})}}},
      {"breadcrumbs", {{"values", crumbs}}},
  };
}

void HttpCrashReporter::captureException(std::exception_ptr error, std::string_view where) {
  auto [type, message] = describeException(error);
  // The length is passed along because a string_view need not end in a null character.
  std::fprintf(stderr, "uncaught %s in %.*s: %s\n", type.c_str(), static_cast<int>(where.size()), where.data(),
               redactForLog(message).c_str());
  // Comes after the print, so a failure is still shown locally when nothing can be sent.
  if (!dsn_ || !services_.isAllowedServerUrl(dsn_->storeUrl)) return;
  QNetworkRequest request(dsn_->storeUrl);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setRawHeader("X-Crash-Auth",
                       QByteArray("key=") + QByteArray::fromStdString(dsn_->publicKey) + ", client=vorlane-hub");
  request.setTransferTimeout(30'000);
  QNetworkReply* reply = network_->post(request, QByteArray::fromStdString(buildEvent(type, message, where).dump()));
  // The reply is freed when it finishes, whether it succeeded, failed or timed out.
  connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

}  // namespace vorlane

#include "moc_crash_reporter.cpp"
