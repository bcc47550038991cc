/*
 * Subscribes to one logger and keeps each record that passes the threshold twice, as the record
 * and as a formatted line. Construction sets the requested levels before subscribing, and
 * destruction unsubscribes before putting levels back. Nested captures share a per-logger stack of
 * levels, so an inner one hands back the outer one's level.
 */
#include "tests/support/log_capture.h"

#include <algorithm>

namespace vorlane::test {

namespace {

// The levels that live captures gave each logger, latest last: a capture that ends puts back
// the one before it, else the logger's parent's.
std::map<Logger*, std::vector<LogLevel>>& raised() {
  static std::map<Logger*, std::vector<LogLevel>> levels;
  return levels;
}

std::string lineOf(const LogRecord& r, LogCapture::Form form) {
  switch (form) {
    case LogCapture::Form::message:
      return r.message;
    case LogCapture::Form::named:
      return r.loggerName + ": " + r.message;
    case LogCapture::Form::levelled:
      return std::string(levelName(r.level)) + " " + r.message;
    case LogCapture::Form::full:
      return std::string(levelName(r.level)) + " " + r.loggerName + ": " + r.message;
  }
  // Reached only by a value outside the four enumerators, since each case returns.
  return r.message;
}

}  // namespace

LogCapture::LogCapture(Options options)
    : options_(std::move(options)), logger_(Logger::get(options_.logger)), rootLevel_(Logger::root().effectiveLevel()) {
  for (const auto& [name, level] : options_.levels) {
    Logger& logger = Logger::get(name);
    // The root stays off the stacks: its level was read in the initialiser list, before this loop
    // could change it.
    if (&logger != &Logger::root()) {
      std::vector<LogLevel>& stack = raised()[&logger];
      // With an outer capture at level A and this one at B, A is remembered and the stack becomes
      // A, B.
      restore_.emplace_back(&logger, stack.empty() ? std::nullopt : std::optional<LogLevel>(stack.back()));
      stack.push_back(level);
    }
    logger.setLevel(level);
  }
  subscription_ = logger_.subscribe([this](const LogRecord& r) {
    if (static_cast<int>(r.level) < static_cast<int>(options_.from)) return;
    records_.push_back(r);
    lines_.push_back(lineOf(r, options_.form));
    // Runs last, so the callback already finds this record in the capture.
    if (options_.onRecord) options_.onRecord(r);
  });
}

LogCapture::~LogCapture() {
  logger_.unsubscribe(subscription_);
  for (auto it = restore_.rbegin(); it != restore_.rend(); ++it) {
    std::vector<LogLevel>& stack = raised()[it->first];
    if (!stack.empty()) stack.pop_back();
    if (stack.empty()) raised().erase(it->first);
    it->first->setLevel(it->second);
  }
  Logger::root().setLevel(rootLevel_);
}

bool LogCapture::holds(std::string_view part) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

bool LogCapture::holdsAtStart(std::string_view prefix) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.starts_with(prefix); });
}

void LogCapture::clear() {
  records_.clear();
  lines_.clear();
}

}  // namespace vorlane::test
