// The event-stream wire format, fed in reads split at every point that matters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/platform/sse_parser.h"

using namespace vorlane;

namespace {

// Feeds SseParser the same bytes cut in different ways and checks that the blocks do not depend on
// the cuts. parseSplit gives each run a new parser, feeds it the pieces between the cuts and joins
// the blocks in order; cuts must rise and stay within the bytes. The last test feeds parsers with
// a small cap directly, to see them fail and stay failed.
std::vector<SseBlock> parseSplit(const std::string& bytes, const std::vector<std::size_t>& cuts) {
  SseParser parser;
  std::vector<SseBlock> out;
  std::size_t from = 0;
  std::vector<std::size_t> points = cuts;
  // The end counts as a last cut, so the tail is fed too and an empty list means one single read.
  points.push_back(bytes.size());
  for (std::size_t to : points) {
    auto r = parser.feed(std::string_view(bytes).substr(from, to - from));
    // The message is read only when the check fails, which is when there is an error to read.
    EXPECT_FALSE(r.error) << *r.error;
    out.insert(out.end(), r.blocks.begin(), r.blocks.end());
    from = to;
  }
  return out;
}

struct ParseCase {
  const char* name;
  std::string bytes;
  std::vector<SseBlock> blocks;
};

TEST(SseParser, BlocksComeOutTheSameWhereverTheReadsSplitTheBytes) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string euro = "\xE2\x82\xAC";  // a three-byte character, split below like any byte
  // In the mixed case CRLF ends the line, the lone CR is the blank line, and then LF and CRLF do
  // the same for y. In the multi-line case the bare "data" has an empty value but still adds its
  // line feed, hence "a\nb\n\n".
  const ParseCase cases[] = {
      {"LF", "event: a\ndata: 1\n\n", {{"a", "1\n"}}},
      {"CRLF", "event: a\r\ndata: 1\r\n\r\n", {{"a", "1\n"}}},
      {"CR", "event: a\rdata: 1\r\r", {{"a", "1\n"}}},
      {"mixed line ends", "data: x\r\n\rdata: y\n\r\n", {{"", "x\n"}, {"", "y\n"}}},
      {"a blank line alone is a block", "\n", {{"", ""}}},
      {"a comment then a blank line is a heartbeat", ":heartbeat\n\n", {{"", ""}}},
      {"an unnamed block with data is still unnamed", "data: x\n\n", {{"", "x\n"}}},
      {"multi-line data keeps a line feed after each", "data: a\ndata:b\ndata\n\n", {{"", "a\nb\n\n"}}},
      {"one blank after the colon is dropped, not two", "data:  two\nevent:x\n\n", {{"x", " two\n"}}},
      {"id, retry and unknown fields are ignored", "id: 7\nretry: 10\nfoo: bar\ndata: d\n\n", {{"", "d\n"}}},
      {"a leading byte-order mark is dropped", bom + "event: a\n\n", {{"a", ""}}},
      {"a mark later on is data", "data: " + bom + "\n\n", {{"", bom + "\n"}}},
      {"the last event line wins", "event: a\nevent: b\n\n", {{"b", ""}}},
      {"UTF-8 arrives whole", "data: " + euro + euro + "\n\n", {{"", euro + euro + "\n"}}},
      {"nothing is delivered before its blank line", "event: a\ndata: 1\n", {}},
      {"two blocks, the name does not carry over", "event: a\n\ndata: 2\n\n", {{"a", ""}, {"", "2\n"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseSplit(c.bytes, {}), c.blocks);
    // Every single split point, and one byte per read.
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      EXPECT_EQ(parseSplit(c.bytes, {cut}), c.blocks);
    }
    std::vector<std::size_t> bytewise;
    // Cuts at 1 up to size - 1 leave one byte in each read.
    for (std::size_t i = 1; i < c.bytes.size(); ++i) bytewise.push_back(i);
    EXPECT_EQ(parseSplit(c.bytes, bytewise), c.blocks);
  }
}

TEST(SseParser, ACrEndingOneReadAndAnLfStartingTheNextAreOneLineEnd) {
  // Were they two, the empty line between would deliver a block too early.
  EXPECT_EQ(parseSplit("data: 1\r\ndata: 2\r\n\r\n", {8}), (std::vector<SseBlock>{{"", "1\n2\n"}}));
  // Cut 8 falls after the first CR. The second read is then a CRLF, one blank line; taking its LF
  // separately would add an empty block.
  EXPECT_EQ(parseSplit("data: 1\r\r\n", {8}), (std::vector<SseBlock>{{"", "1\n"}}));
}

TEST(SseParser, ALineOrAnEventOverTheCapFailsTheStreamAndNothingIsTakenAfter) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
  };
  // With a cap of 32, the first line has 6 + 40 = 46 bytes. The second fits at 26 and passes the
  // cap with the next read, before any line end. In the third each line has only 16 bytes, but the
  // three values with their line feeds make 33.
  const Case cases[] = {
      {"one long line", {"data: " + std::string(40, 'x') + "\n\n"}},
      {"a long line over reads", {"data: " + std::string(20, 'x'), std::string(20, 'x'), "\n\n"}},
      {"many short data lines", {"data: 0123456789\ndata: 0123456789\ndata: 0123456789\n\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SseParser parser(32);
    std::optional<std::string> error;
    for (const auto& read : c.reads) {
      auto r = parser.feed(read);
      EXPECT_TRUE(r.blocks.empty());
      // Kept from whichever read reports it, as the loop goes on feeding after the failure.
      if (r.error) error = r.error;
    }
    ASSERT_TRUE(error);
    EXPECT_TRUE(parser.failed());
    // A well-formed block yields nothing now: the failure lasts for the parser's life.
    EXPECT_TRUE(parser.feed("data: ok\n\n").blocks.empty());
  }
  // At the cap exactly is fine.
  SseParser parser(32);
  // The line is 6 + 26 = 32 bytes, so the field name counts towards the cap and the line end does
  // not.
  auto r = parser.feed("data: " + std::string(26, 'x') + "\n\n");
  EXPECT_FALSE(r.error);
  ASSERT_EQ(r.blocks.size(), 1u);
}

}  // namespace
