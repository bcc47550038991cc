/*
 * Hands a loggable record to the listeners of the logger it was made on, then to those of its
 * ancestors up to the root, where initRootLogger() turns it into a redacted breadcrumb. The
 * threshold is that of the logger called; a level set on an ancestor counts only while nothing
 * nearer sets one.
 */
#include "app/utils/logging.h"

#include <unordered_map>

#include "app/utils/clock.h"
#include "app/utils/log_redaction.h"
#include "app/utils/report_sink.h"

namespace vorlane {

namespace {

// Entries are never removed here, so references from Logger::get() and the parent pointers stay
// valid as the map grows.
std::unordered_map<std::string, std::unique_ptr<Logger>>& registry() {
  static std::unordered_map<std::string, std::unique_ptr<Logger>> loggers;
  return loggers;
}

int g_rootSubscription = 0;

}  // namespace

std::string_view levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Finest:
      return "FINEST";
    case LogLevel::Finer:
      return "FINER";
    case LogLevel::Fine:
      return "FINE";
    case LogLevel::Config:
      return "CONFIG";
    case LogLevel::Info:
      return "INFO";
    case LogLevel::Warning:
      return "WARNING";
    case LogLevel::Severe:
      return "SEVERE";
    case LogLevel::Shout:
      return "SHOUT";
  }
  return "UNKNOWN";
}

std::string breadcrumbLevel(std::string_view name) {
  if (name == "INFO") return "info";
  if (name == "WARNING") return "warning";
  if (name == "SEVERE" || name == "SHOUT") return "fatal";
  return "debug";
}

Logger& Logger::root() {
  static Logger rootLogger("", nullptr);
  return rootLogger;
}

Logger& Logger::get(std::string_view name) {
  if (name.empty()) return root();
  auto& loggers = registry();
  const std::string key(name);
  if (auto it = loggers.find(key); it != loggers.end()) return *it->second;
  const auto dot = name.rfind('.');
  // Missing ancestors are made first: asking for "a.b.c" creates "a", then "a.b", then the logger
  // itself, each pointing to the one before.
  Logger& parent = dot == std::string_view::npos ? root() : get(name.substr(0, dot));
  auto [it, inserted] = loggers.emplace(key, std::make_unique<Logger>(key, &parent));
  return *it->second;
}

LogLevel Logger::effectiveLevel() const {
  for (const Logger* l = this; l; l = l->parent_) {
    if (l->level_) return *l->level_;
  }
  return LogLevel::Info;
}

int Logger::subscribe(Listener listener) {
  const int id = nextId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void Logger::unsubscribe(int id) { listeners_.erase(id); }

void Logger::log(LogLevel level, std::string_view message) {
  if (!isLoggable(level)) return;
  const LogRecord record{level, std::string(message), fullName_, QDateTime::currentDateTime()};
  for (Logger* l = this; l; l = l->parent_) {
    if (l->listeners_.empty()) continue;
    // Runs over a copy, since a listener may subscribe or unsubscribe while it is called; one
    // removed during the loop still gets this record.
    const auto listeners = l->listeners_;
    for (const auto& [id, fn] : listeners) fn(record);
  }
}

void initRootLogger() {
  Logger& root = Logger::root();
  root.setLevel(LogLevel::Finer);
  // Ids start at 1, so 0 means no subscription yet. Dropping the former one keeps a repeated call
  // from recording a message twice.
  if (g_rootSubscription) root.unsubscribe(g_rootSubscription);
  g_rootSubscription = root.subscribe([](const LogRecord& record) {
    Breadcrumb crumb;
    crumb.message = redactForLog(record.message);
    crumb.level = breadcrumbLevel(levelName(record.level));
    crumb.data = Json{{"logger_name", record.loggerName}};
    crumb.timestamp = SystemClock().now();
    ReportSink::instance().addBreadcrumb(std::move(crumb));
  });
}

}  // namespace vorlane
