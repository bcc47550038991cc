// Reading the add-on repository's index.json. Whatever the bytes, the index is refused with the
// reader's errors (JsonReadError, FormatError, runtime_error with a reason) or gives the two
// latest versions, each of which writes and parses back to itself.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include <QByteArray>

#include "app/state/blender_executable/addon_index.h"

namespace {

[[noreturn]] void indexFuzzFault(const std::string& what) {
  std::fprintf(stderr, "add-on index: %s\n", what.c_str());
  std::abort();
}

void indexFuzzVersion(const std::optional<vorlane::SemVer>& version) {
  if (!version) return;
  if (vorlane::SemVer::parse(version->toString()) != *version)
    indexFuzzFault("written otherwise: " + version->toString());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const vorlane::PluginLatestVersions latest = vorlane::addonIndexLatestVersions(body);
    indexFuzzVersion(latest.first);
    indexFuzzVersion(latest.second);
  } catch (const vorlane::JsonReadError&) {
  } catch (const vorlane::FormatError&) {
  } catch (const std::runtime_error& e) {
    if (std::string(e.what()).empty()) indexFuzzFault("refused without a reason");
  } catch (const std::exception& e) {
    indexFuzzFault(std::string("failure of another kind: ") + e.what());
  }
  return 0;
}
