#pragma once

// Records what the application's loggers log while it lives: the records of one logger and of
// those below it, in order, each also as a line of text. Loggers it is given levels for log from
// those levels on meanwhile; at its end they, and the root, get back the levels they had, whatever
// a test set in between. What Qt itself prints goes through Qt's message handler, not these
// loggers: QtMessages (qt_messages.h) records that.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/utils/logging.h"

namespace vorlane::test {

class LogCapture {
 public:
  // How a record reads as a line.
  enum class Form {
    message,   // "message"
    named,     // "logger: message"
    levelled,  // "LEVEL message"
    full,      // "LEVEL logger: message"
  };

  struct Options {
    std::string logger{};  // whose records, with those of the loggers below it; empty: every logger's
    Form form = Form::named;
    LogLevel from = LogLevel::Finest;          // records below this level are not kept
    std::map<std::string, LogLevel> levels{};  // loggers that log from these levels meanwhile; "": the root
    // Called at each kept record as it is logged, for what only that moment shows (a file still
    // there, the test's clock).
    std::function<void(const LogRecord&)> onRecord{};
  };

  LogCapture() : LogCapture(Options{}) {}
  explicit LogCapture(Options options);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogRecord>& records() const { return records_; }
  const std::vector<std::string>& lines() const { return lines_; }
  // Whether a line holds `part`; starts with `prefix`.
  bool holds(std::string_view part) const;
  bool holdsAtStart(std::string_view prefix) const;
  // Forgets what was recorded so far.
  void clear();

  // The capture reads as its lines.
  using value_type = std::string;
  using const_iterator = std::vector<std::string>::const_iterator;
  const_iterator begin() const { return lines_.begin(); }
  const_iterator end() const { return lines_.end(); }
  std::size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  const std::string& operator[](std::size_t i) const { return lines_[i]; }
  const std::string& front() const { return lines_.front(); }
  const std::string& back() const { return lines_.back(); }
  friend bool operator==(const LogCapture& capture, const std::vector<std::string>& lines) {
    return capture.lines_ == lines;
  }

 private:
  Options options_;
  Logger& logger_;
  int subscription_ = 0;
  LogLevel rootLevel_;
  std::vector<std::pair<Logger*, std::optional<LogLevel>>> restore_;  // the raised loggers' levels before
  std::vector<LogRecord> records_;
  std::vector<std::string> lines_;
};

}  // namespace vorlane::test
