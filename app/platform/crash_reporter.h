#pragma once

// The crash reporter: keeps a trail of breadcrumbs and sends uncaught failures, with that trail, to
// the crash-reporting service named by the DSN (a setting).

#include <QObject>
#include <QUrl>

#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/utils/instant.h"
#include "app/utils/json.h"

class QNetworkAccessManager;

namespace vorlane {

struct Breadcrumb {
  std::string message;
  std::string level;  // "debug", "info", "warning", "error", "fatal"
  Json data = Json::object();
  Instant timestamp;

  bool operator==(const Breadcrumb&) const = default;
};

// The most recent breadcrumbs, oldest first.
class BreadcrumbRing {
 public:
  explicit BreadcrumbRing(std::size_t capacity = 100) : capacity_(capacity) {}
  void push(Breadcrumb crumb);
  std::vector<Breadcrumb> snapshot() const { return {items_.begin(), items_.end()}; }
  std::size_t size() const { return items_.size(); }
  std::size_t capacity() const { return capacity_; }

 private:
  std::size_t capacity_;
  std::deque<Breadcrumb> items_;
};

class CrashReporter {
 public:
  virtual ~CrashReporter() = default;
  virtual void addBreadcrumb(Breadcrumb crumb) = 0;
  virtual void captureException(std::exception_ptr error, std::string_view where) = 0;

  // The reporter of this process: the installed one, else one that only keeps breadcrumbs.
  static CrashReporter& instance();
  static void install(std::shared_ptr<CrashReporter> reporter);
};

// Parsed DSN: "<scheme>://<public key>@<host>[:port]/<project>".
struct Dsn {
  std::string publicKey;
  QUrl storeUrl;  // where events are posted

  static std::optional<Dsn> parse(std::string_view text);
};

// Sends each captured failure as one JSON event over HTTP.
class HttpCrashReporter final : public QObject, public CrashReporter {
  Q_OBJECT
 public:
  HttpCrashReporter(std::string dsn, std::string release, QObject* parent = nullptr);
  ~HttpCrashReporter() override;

  void addBreadcrumb(Breadcrumb crumb) override;
  void captureException(std::exception_ptr error, std::string_view where) override;

  const BreadcrumbRing& breadcrumbs() const { return ring_; }
  // The event that captureException sends, for a failure of the given type and text.
  Json buildEvent(const std::string& type, const std::string& value, std::string_view where) const;

 private:
  std::optional<Dsn> dsn_;
  std::string release_;
  BreadcrumbRing ring_;
  QNetworkAccessManager* network_;
};

// Describes an exception as (type, message) for reports.
std::pair<std::string, std::string> describeException(std::exception_ptr error);

}  // namespace vorlane
