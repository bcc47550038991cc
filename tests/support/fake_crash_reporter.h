#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/utils/report_sink.h"

namespace vorlane::fakes {

// Records breadcrumbs and captured failures; installs itself for the test's lifetime.
class FakeCrashReporter final : public ReportSink {
 public:
  struct Captured {
    std::string type;
    std::string message;
    std::string where;
  };

  void addBreadcrumb(Breadcrumb crumb) override { breadcrumbs.push_back(std::move(crumb)); }
  void captureException(std::exception_ptr error, std::string_view where) override {
    auto [type, message] = describeException(error);
    captured.push_back({type, message, std::string(where)});
  }

  // Installs a fresh fake as the process's reporter and returns it.
  static std::shared_ptr<FakeCrashReporter> install() {
    auto fake = std::make_shared<FakeCrashReporter>();
    ReportSink::install(fake);
    return fake;
  }

  std::vector<Breadcrumb> breadcrumbs;
  std::vector<Captured> captured;
};

// How long a wait for a condition lasts before it gives up. Only a test that is broken already
// waits this long, however loaded the machine: a wait is for a condition, never for a time.
inline constexpr int kPatienceMs = 60'000;
// The same for a real Blender started by a test: its start and its add-on's first call took over a
// minute on a machine loaded many times over.
inline constexpr int kBlenderPatienceMs = 180'000;

// Runs the event loop until `done` holds or `timeoutMs` of wall time have passed.
bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = kPatienceMs);
// Runs the loop for `ms` of wall time. Only for a check that something does NOT happen, or a
// pump that lets replies in between be taken up, where there is no condition to wait for.
void settleFor(int ms);
// Handles every event that is ready, and whatever those post in turn, for at most `limitMs`.
void processReadyEvents(int limitMs = 1000);

}  // namespace vorlane::fakes
