// The event stream from outside bytes: the block parser fed in reads of any size, and every named
// block's data read as an event envelope. The blocks must not depend on where the reads split,
// the parser takes nothing after failing, and an envelope either fails with a JsonReadError of
// the envelope or reads to an event that writes back to an equal one.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_models/sse/sse_event.h"
#include "app/platform/sse_parser.h"
#include "app/utils/json.h"

namespace {

// Small, so that mutations reach the cap.
constexpr std::size_t kSseFuzzCap = 4096;

[[noreturn]] void sseFuzzFault(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

struct SseFuzzRun {
  std::vector<vorlane::SseBlock> blocks;
  bool failed = false;
};

SseFuzzRun sseFuzzParse(std::string_view bytes, std::size_t readSize, std::size_t cap = kSseFuzzCap) {
  vorlane::SseParser parser(cap);
  SseFuzzRun run;
  for (std::size_t at = 0; at < bytes.size(); at += readSize) {
    auto result = parser.feed(bytes.substr(at, readSize));
    if (run.failed && (!result.blocks.empty() || result.error)) sseFuzzFault("the parser went on after failing");
    run.blocks.insert(run.blocks.end(), result.blocks.begin(), result.blocks.end());
    if (result.error) run.failed = true;
    if (run.failed != parser.failed()) sseFuzzFault("failed without an error");
  }
  for (const auto& block : run.blocks) {
    if (block.data.size() > cap) sseFuzzFault("a block over the cap came through");
  }
  return run;
}

void sseFuzzEnvelope(std::string_view text) {
  vorlane::Json json;
  try {
    json = vorlane::json::parse(text, "SSEEvent");
  } catch (const vorlane::JsonReadError&) {
    return;
  }
  std::optional<vorlane::SSEEvent> event;
  try {
    event.emplace(vorlane::SSEEvent::fromJson(json));
  } catch (const vorlane::JsonReadError& e) {
    if (e.typeName().rfind("SSEEvent", 0) != 0)
      sseFuzzFault("envelope failure named " + e.typeName() + ": " + e.what());
    return;
  } catch (const std::exception& e) {
    sseFuzzFault(std::string("envelope failure of another kind: ") + e.what());
  }
  try {
    const std::string written = event->toJson().dump();
    const vorlane::SSEEvent back = vorlane::SSEEvent::fromJson(vorlane::json::parse(written, "SSEEvent"));
    if (!(back == *event)) sseFuzzFault("read back unequal: " + written);
    if (back.hash() != event->hash()) sseFuzzFault("read back hashes apart: " + written);
    if (back.toJson().dump() != written) sseFuzzFault("written again differently: " + written);
    if (event->toString().rfind("SSEEvent.", 0) != 0) sseFuzzFault("text form: " + event->toString());
  } catch (const std::exception& e) {
    sseFuzzFault(std::string("written event fails: ") + e.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the read size; the rest is the stream.
  const std::size_t readSize = 1 + data[0] % 17;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const SseFuzzRun whole = sseFuzzParse(bytes, bytes.size() + 1);
  const SseFuzzRun split = sseFuzzParse(bytes, readSize);
  if (whole.failed != split.failed) sseFuzzFault("failing depends on where the reads split");
  if (!(whole.blocks == split.blocks)) sseFuzzFault("blocks depend on where the reads split");
  // Envelopes as the stream's own cap lets them through: nesting deep enough to matter needs more
  // than the small cap.
  for (const auto& block : sseFuzzParse(bytes, bytes.size() + 1, vorlane::SseParser::kDefaultMaxSize).blocks) {
    if (!block.event.empty()) sseFuzzEnvelope(block.data);
  }
  // The stream as one envelope too: mutations reach the records without keeping the framing.
  sseFuzzEnvelope(bytes);
  return 0;
}
