#pragma once

// Reads the named blocks of one stream into events. A block whose data is not a JSON object, or
// not an event, costs only that event: it is logged, and reported once per kind of fault and
// connection.

#include <optional>
#include <set>
#include <string>

#include "app/data_models/sse/sse_event.h"
#include "app/platform/sse_parser.h"

namespace vorlane {

class SseEventReader {
 public:
  explicit SseEventReader(std::string loggerName) : loggerName_(std::move(loggerName)) {}

  void newConnection() { reported_.clear(); }
  // Logs the block's name, and gives its event or nothing.
  std::optional<SSEEvent> read(const SseBlock& block);
  void reportOnce(const std::string& kind, const std::string& text);

 private:
  std::string loggerName_;
  std::set<std::string> reported_;  // kinds of fault already reported on this connection
};

}  // namespace vorlane
