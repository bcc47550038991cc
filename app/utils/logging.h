#pragma once

// Named loggers under one root. Records go to the breadcrumb trail of the report sink (the crash
// reporter, once installed) after initRootLogger() has run; nothing is written to a file or a
// console.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDateTime>

#include "app/utils/text_form.h"

namespace vorlane {

enum class LogLevel : int {
  Finest = 300,
  Finer = 400,
  Fine = 500,
  Config = 700,
  Info = 800,
  Warning = 900,
  Severe = 1000,
  Shout = 1200,
};

// "FINEST", "FINER", ... "SHOUT".
std::string_view levelName(LogLevel level);
// The breadcrumb level of a record level: info, warning, fatal (SEVERE and SHOUT) or debug.
std::string breadcrumbLevel(std::string_view levelName);

struct LogRecord {
  LogLevel level;
  std::string message;
  std::string loggerName;
  QDateTime time;  // local time at which the record was made
};

class Logger {
 public:
  using Listener = std::function<void(const LogRecord&)>;

  // The logger of a name, created on first use. Dots make a hierarchy; a plain name is a direct
  // child of the root.
  static Logger& get(std::string_view name);
  static Logger& root();

  const std::string& fullName() const { return fullName_; }
  Logger* parent() const { return parent_; }

  void setLevel(std::optional<LogLevel> level) { level_ = level; }
  LogLevel effectiveLevel() const;
  bool isLoggable(LogLevel level) const { return static_cast<int>(level) >= static_cast<int>(effectiveLevel()); }

  // Records on this logger's stream (records of descendants included). Returns an id for unsubscribe.
  int subscribe(Listener listener);
  void unsubscribe(int id);

  void log(LogLevel level, std::string_view message);
  template <typename T>
  requires(!std::convertible_to<const T&, std::string_view>) void log(LogLevel level, const T& object) {
    if (isLoggable(level)) log(level, std::string_view(text::of(object)));
  }

  template <typename T>
  void finest(const T& m) {
    log(LogLevel::Finest, m);
  }
  template <typename T>
  void finer(const T& m) {
    log(LogLevel::Finer, m);
  }
  template <typename T>
  void fine(const T& m) {
    log(LogLevel::Fine, m);
  }
  template <typename T>
  void config(const T& m) {
    log(LogLevel::Config, m);
  }
  template <typename T>
  void info(const T& m) {
    log(LogLevel::Info, m);
  }
  template <typename T>
  void warning(const T& m) {
    log(LogLevel::Warning, m);
  }
  template <typename T>
  void severe(const T& m) {
    log(LogLevel::Severe, m);
  }
  template <typename T>
  void shout(const T& m) {
    log(LogLevel::Shout, m);
  }

  Logger(std::string fullName, Logger* parent) : fullName_(std::move(fullName)), parent_(parent) {}

 private:
  std::string fullName_;
  Logger* parent_;
  std::optional<LogLevel> level_;
  std::map<int, Listener> listeners_;
  int nextId_ = 1;
};

// Sets the root level to FINER and turns every record into a breadcrumb of the report sink,
// with secrets, signed queries and the home folder removed. Safe to call more than once.
void initRootLogger();

}  // namespace vorlane
