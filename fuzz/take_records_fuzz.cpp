// Reading take records from outside text (a take detail reply, a pushed take, a cached copy, a
// job's take peek). Whatever the bytes, a read either fails with a JsonReadError that names the
// record (and the key, when the text was an object), or gives a record whose written text reads
// back to an equal record that hashes alike, writes the same text and prints; the path getters of
// a read take answer or raise "unhandled", never anything else.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/data_models/takes/take.h"
#include "app/data_models/takes/take_peek.h"
#include "app/utils/json.h"

namespace {

[[noreturn]] void takeFuzzFault(std::string_view record, const std::string& what) {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(record.size()), record.data(), what.c_str());
  std::abort();
}

// Still and video takes answer every getter; the other kinds raise "unhandled TakeType...."
// for all but the matte, which any kind answers.
void takeFuzzPaths(const vorlane::Take& take) {
  const QString deps = QStringLiteral("/deps/");
  const bool hasFiles = take.isStill() || take.isVideo();
  const auto check = [&](const char* getter, bool mayRaise, const auto& call) {
    try {
      (void)call();
    } catch (const std::exception& e) {
      const bool unhandled = std::string(e.what()).rfind("unhandled TakeType.", 0) == 0;
      if (!mayRaise || !unhandled) takeFuzzFault("Take", std::string(getter) + " raised: " + e.what());
    }
  };
  check("getFrameData", !hasFiles, [&] { return take.getFrameData(deps); });
  check("getBackplatePath", !hasFiles, [&] { return take.getBackplatePath(deps); });
  check("getBackplateAudioPath", !take.isVideo(), [&] { return take.getBackplateAudioPath(deps); });
  check("getDepthPath", !hasFiles, [&] { return take.getDepthPath(deps, true, QStringLiteral("frame_000000.exr")); });
  check("getHumanDepthPath", !hasFiles, [&] { return take.getHumanDepthPath(deps); });
  check("getHumanMattePath", false, [&] { return take.getHumanMattePath(deps); });
}

template <class T>
std::optional<T> takeFuzzRead(std::string_view text) {
  vorlane::Json json;
  try {
    json = vorlane::json::parse(text, T::kName);
  } catch (const vorlane::JsonReadError& e) {
    if (e.typeName() != T::kName) takeFuzzFault(T::kName, "a malformed text named " + e.typeName());
    return std::nullopt;
  }
  std::optional<T> read;
  try {
    read.emplace(T::fromJson(json));
  } catch (const vorlane::JsonReadError& e) {
    if (e.typeName() != T::kName) takeFuzzFault(T::kName, "failure named " + e.typeName() + ": " + e.what());
    if (json.is_object() && e.key().empty()) takeFuzzFault(T::kName, std::string("failure names no key: ") + e.what());
    return std::nullopt;
  } catch (const std::exception& e) {
    takeFuzzFault(T::kName, std::string("failure of another kind: ") + e.what());
  }
  try {
    // What the local cache keeps is the written text, so it must read back as it was.
    const std::string written = read->toJson().dump();
    const T back = T::fromJson(vorlane::json::parse(written, T::kName));
    if (!(back == *read)) takeFuzzFault(T::kName, "read back unequal: " + written);
    if (back.hash() != read->hash()) takeFuzzFault(T::kName, "read back hashes apart: " + written);
    if (back.toJson().dump() != written) takeFuzzFault(T::kName, "written again differently: " + written);
    if (read->toString().empty()) takeFuzzFault(T::kName, "empty text form");
  } catch (const std::exception& e) {
    takeFuzzFault(T::kName, std::string("written record fails: ") + e.what());
  }
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<vorlane::Take> take = takeFuzzRead<vorlane::Take>(text)) takeFuzzPaths(*take);
  // The kind and the peek alone as well: mutations reach them without keeping a whole take valid.
  takeFuzzRead<vorlane::TakeType>(text);
  takeFuzzRead<vorlane::TakePeek>(text);
  return 0;
}
