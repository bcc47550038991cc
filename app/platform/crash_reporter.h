#pragma once

// The crash reporter: keeps a trail of breadcrumbs and sends uncaught failures, with that trail, to
// the crash-reporting service named by the DSN (a setting).

#include <QObject>
#include <QUrl>

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/constants/service_config.h"
#include "app/utils/json.h"
#include "app/utils/report_sink.h"

class QNetworkAccessManager;

namespace vorlane {

// The crash reporter is the process's report sink: HttpCrashReporter installs itself at start-up.
using CrashReporter = ReportSink;

// Parsed DSN: "<scheme>://<public key>@<host>[:port]/<project>".
struct Dsn {
  std::string publicKey;
  QUrl storeUrl;  // where events are posted

  static std::optional<Dsn> parse(std::string_view text);
};

// Sends each captured failure as one JSON event over HTTP, to the DSN of the given services and
// only where they allow it.
class HttpCrashReporter final : public QObject, public CrashReporter {
  Q_OBJECT
 public:
  HttpCrashReporter(ServiceConfig services, std::string release, QObject* parent = nullptr);
  ~HttpCrashReporter() override;

  void addBreadcrumb(Breadcrumb crumb) override;
  void captureException(std::exception_ptr error, std::string_view where) override;

  const BreadcrumbRing& breadcrumbs() const { return ring_; }
  // The event that captureException sends, for a failure of the given type and text.
  Json buildEvent(const std::string& type, const std::string& value, std::string_view where) const;

 private:
  ServiceConfig services_;
  std::optional<Dsn> dsn_;
  std::string release_;
  BreadcrumbRing ring_;
  QNetworkAccessManager* network_;
};

}  // namespace vorlane
