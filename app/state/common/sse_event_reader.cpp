/*
 * Parses a block in two stages, JSON first and then the event; a failure in either goes through
 * reportOnce() and gives an empty result, so the caller can go on to the next block.
 */
#include "app/state/common/sse_event_reader.h"

#include <stdexcept>

#include "app/utils/async.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"
#include "app/utils/outside_json.h"

namespace vorlane {

std::optional<SSEEvent> SseEventReader::read(const SseBlock& block) {
  Logger::get(loggerName_).finer("receieved event=" + block.event);
  // Invalid UTF-8, and nesting past the limit, fail the parse too.
  const Json json = json::parseOrDiscarded(block.data);
  if (json.is_discarded() || !json.is_object()) {
    reportOnce("data", "dropped an event whose data is not a JSON object: " + block.event);
    return std::nullopt;
  }
  try {
    return SSEEvent::fromJson(json);
  } catch (const std::exception& e) {
    reportOnce("parse", std::string("dropped an event that does not read: ") + e.what());
    return std::nullopt;
  }
}

void SseEventReader::reportOnce(const std::string& kind, const std::string& text) {
  // Redacted once up front, because the same text goes to both the log and the report.
  const std::string safe = redactForLog(text);
  Logger::get(loggerName_).warning(safe);
  // The insert fails for a kind already in the set: repeats are logged above but not reported
  // again.
  if (!reported_.insert(kind).second) return;
  reportUncaught(std::make_exception_ptr(std::runtime_error(safe)), loggerName_);
}

}  // namespace vorlane
