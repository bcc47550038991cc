#pragma once

// Where the loggers' breadcrumbs and the failures that escape the async boundary go. The core
// cannot reach the crash reporter, which is a platform part with a network client, so the
// reporter installs itself here at start-up; until then failures are printed on stderr.

#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/utils/instant.h"
#include "app/utils/json.h"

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

class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void addBreadcrumb(Breadcrumb crumb) = 0;
  virtual void captureException(std::exception_ptr error, std::string_view where) = 0;

  // The sink of this process: the installed one, else one that only keeps breadcrumbs.
  static ReportSink& instance();
  // Null puts the keeping sink back.
  static void install(std::shared_ptr<ReportSink> sink);
};

// Describes an exception as (type, message) for reports.
std::pair<std::string, std::string> describeException(std::exception_ptr error);

}  // namespace vorlane
