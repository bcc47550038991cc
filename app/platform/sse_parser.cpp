/*
 * Cuts a byte stream into event blocks. feed gathers bytes in line_ until a line end, takeLine
 * then files the line under event_ or data_, and a blank line turns those into one block. All
 * state lives in members, so a read may stop at any byte; after a failure feed returns empty
 * results.
 */
#include "app/platform/sse_parser.h"

namespace vorlane {

namespace {
constexpr std::string_view kBom = "\xEF\xBB\xBF";
}

bool SseParser::takeLine(std::vector<SseBlock>& out) {
  if (line_.empty()) {
    // Moved-from strings have unspecified content, so both are cleared before the next block.
    out.push_back(SseBlock{std::move(event_), std::move(data_)});
    event_.clear();
    data_.clear();
    return true;
  }
  if (line_.front() == ':') {
    line_.clear();
    return true;
  }
  const std::size_t colon = line_.find(':');
  std::string_view field(line_);
  std::string_view value;
  if (colon != std::string::npos) {
    field = std::string_view(line_).substr(0, colon);
    value = std::string_view(line_).substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  }
  if (field == "event") {
    event_.assign(value);
  } else if (field == "data") {
    data_.append(value);
    data_.push_back('\n');
  }
  line_.clear();
  // The added line feeds count: with a cap of 10, three "data: abc" lines hold 4, 8, then 12
  // bytes, and the third fails.
  return data_.size() <= maxSize_;
}

SseParser::Result SseParser::feed(std::string_view bytes) {
  Result result;
  if (failed_) return result;
  auto fail = [&](std::string why) {
    failed_ = true;
    result.error = std::move(why);
    return result;
  };
  std::size_t i = 0;
  // The mark may itself be split across reads.
  while (!bomDone_ && i < bytes.size()) {
    if (bytes[i] == kBom[bomSeen_]) {
      ++bomSeen_;
      ++i;
      if (bomSeen_ == kBom.size()) bomDone_ = true;
      continue;
    }
    bomDone_ = true;
    line_.assign(kBom.substr(0, bomSeen_));  // not a mark after all: those bytes start the line
  }
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\n' && afterCr_) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = c == '\r';
    if (c == '\r' || c == '\n') {
      if (!takeLine(result.blocks)) return fail("an event over " + std::to_string(maxSize_) + " bytes");
      continue;
    }
    // Runs of plain bytes are appended at once.
    std::size_t end = i;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    line_.append(bytes.substr(i, end - i));
    // The loop's own increment then lands on the line end, or past the read.
    i = end - 1;
    if (line_.size() > maxSize_) return fail("a line over " + std::to_string(maxSize_) + " bytes");
  }
  return result;
}

}  // namespace vorlane
