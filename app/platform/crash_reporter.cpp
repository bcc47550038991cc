#include "app/platform/crash_reporter.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

#include <cstdio>
#include <typeinfo>

#include "app/constants/service_config.h"
#include "app/utils/clock.h"
#include "app/utils/log_redaction.h"

#include <cxxabi.h>

namespace vorlane {

void BreadcrumbRing::push(Breadcrumb crumb) {
  if (capacity_ == 0) return;
  if (items_.size() == capacity_) items_.pop_front();
  items_.push_back(std::move(crumb));
}

namespace {

class KeepingReporter final : public CrashReporter {
 public:
  void addBreadcrumb(Breadcrumb crumb) override { ring_.push(std::move(crumb)); }
  void captureException(std::exception_ptr error, std::string_view where) override {
    auto [type, message] = describeException(error);
    std::fprintf(stderr, "uncaught %s in %.*s: %s\n", type.c_str(), static_cast<int>(where.size()), where.data(),
                 redactForLog(message).c_str());
  }

 private:
  BreadcrumbRing ring_;
};

std::shared_ptr<CrashReporter>& installed() {
  static std::shared_ptr<CrashReporter> reporter = std::make_shared<KeepingReporter>();
  return reporter;
}

std::string demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(name);
}

}  // namespace

CrashReporter& CrashReporter::instance() { return *installed(); }

void CrashReporter::install(std::shared_ptr<CrashReporter> reporter) {
  installed() = reporter ? std::move(reporter) : std::make_shared<KeepingReporter>();
}

std::pair<std::string, std::string> describeException(std::exception_ptr error) {
  if (!error) return {"unknown", "no exception"};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return {demangle(typeid(e).name()), e.what()};
  } catch (...) {
    const std::type_info* t = abi::__cxa_current_exception_type();
    return {t ? demangle(t->name()) : std::string("unknown"), "non-standard exception"};
  }
}

std::optional<Dsn> Dsn::parse(std::string_view text) {
  const QUrl url(QString::fromUtf8(text.data(), static_cast<int>(text.size())), QUrl::StrictMode);
  if (!url.isValid() || url.userName().isEmpty() || url.host().isEmpty()) return std::nullopt;
  QString project = url.path();
  while (project.startsWith('/')) project.remove(0, 1);
  if (project.isEmpty() || project.contains('/')) return std::nullopt;
  Dsn dsn;
  dsn.publicKey = url.userName().toStdString();
  QUrl store;
  store.setScheme(url.scheme());
  store.setHost(url.host());
  store.setPort(url.port());
  store.setPath(QStringLiteral("/api/%1/store/").arg(project));
  dsn.storeUrl = store;
  return dsn;
}

HttpCrashReporter::HttpCrashReporter(std::string dsn, std::string release, QObject* parent)
    : QObject(parent), dsn_(Dsn::parse(dsn)), release_(std::move(release)), network_(new QNetworkAccessManager(this)) {}

HttpCrashReporter::~HttpCrashReporter() = default;

void HttpCrashReporter::addBreadcrumb(Breadcrumb crumb) { ring_.push(std::move(crumb)); }

Json HttpCrashReporter::buildEvent(const std::string& type, const std::string& value, std::string_view where) const {
  Json crumbs = Json::array();
  for (const auto& c : ring_.snapshot()) {
    crumbs.push_back(Json{{"timestamp", c.timestamp.toIso()}, {"message", c.message}, {"level", c.level}, {"data", c.data}});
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
  std::fprintf(stderr, "uncaught %s in %.*s: %s\n", type.c_str(), static_cast<int>(where.size()), where.data(),
               redactForLog(message).c_str());
  if (!dsn_ || !ServiceConfig::current().isAllowedServerUrl(dsn_->storeUrl)) return;
  QNetworkRequest request(dsn_->storeUrl);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setRawHeader("X-Crash-Auth",
                       QByteArray("key=") + QByteArray::fromStdString(dsn_->publicKey) + ", client=vorlane-hub");
  request.setTransferTimeout(30'000);
  QNetworkReply* reply = network_->post(request, QByteArray::fromStdString(buildEvent(type, message, where).dump()));
  connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

}  // namespace vorlane
