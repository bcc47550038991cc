// Reading the stored local settings (the preferences' JSON text). Whatever the bytes, the text is
// refused with a JsonReadError or a FormatError, or gives settings that write and read back equal,
// hash alike and print.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "app/state/settings/local_settings_state.h"
#include "app/utils/outside_json.h"

namespace {

[[noreturn]] void settingsFuzzFault(const std::string& what) {
  std::fprintf(stderr, "local settings: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vorlane::LocalSettingsState read;
  try {
    read = vorlane::LocalSettingsState::fromJson(vorlane::json::parse(text, "LocalSettingsState"));
  } catch (const vorlane::JsonReadError&) {
    return 0;
  } catch (const vorlane::FormatError&) {
    return 0;
  } catch (const std::exception& e) {
    settingsFuzzFault(std::string("failure of another kind: ") + e.what());
  }
  const std::string written = read.toJson().dump();
  vorlane::LocalSettingsState back;
  try {
    back = vorlane::LocalSettingsState::fromJson(vorlane::json::parse(written, "LocalSettingsState"));
  } catch (const std::exception& e) {
    settingsFuzzFault("written text refused (" + std::string(e.what()) + "): " + written);
  }
  if (!(back == read)) settingsFuzzFault("read back unequal: " + written);
  if (back.hash() != read.hash()) settingsFuzzFault("read back hashes apart: " + written);
  if (back.toJson().dump() != written) settingsFuzzFault("written again differently: " + written);
  if (read.toString().empty()) settingsFuzzFault("no text form");
  return 0;
}
