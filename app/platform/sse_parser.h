#pragma once

// The event-stream wire format, fed with bytes as they arrive in reads of any size. Lines end with
// LF, CRLF or CR (a CR ending one read and the LF starting the next are one line end); a leading
// byte-order mark is dropped; "field: value" loses one blank after the colon; lines starting with
// a colon are comments. Every blank line delivers one block, even an empty one: its event name
// (empty without an "event" line) and its data (each "data" value followed by a line feed). "id",
// "retry" and unknown fields are ignored.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

struct SseBlock {
  std::string event;
  std::string data;
  bool operator==(const SseBlock&) const = default;
};

class SseParser {
 public:
  // A line or a block's data longer than this fails the stream.
  static constexpr std::size_t kDefaultMaxSize = std::size_t(16) * 1024 * 1024;

  explicit SseParser(std::size_t maxSize = kDefaultMaxSize) : maxSize_(maxSize) {}

  struct Result {
    std::vector<SseBlock> blocks;
    std::optional<std::string> error;  // set once; the parser takes nothing after it
  };
  Result feed(std::string_view bytes);

  bool failed() const { return failed_; }

 private:
  // False when the block grew past the cap.
  bool takeLine(std::vector<SseBlock>& out);

  std::size_t maxSize_;
  std::string line_;
  std::string event_;
  std::string data_;
  bool afterCr_ = false;  // the last byte was a CR: an LF now ends nothing
  std::size_t bomSeen_ = 0;
  bool bomDone_ = false;
  bool failed_ = false;
};

}  // namespace vorlane
