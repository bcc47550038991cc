// Reading the update feed (appcast.json). Whatever the bytes, the feed is refused with a
// JsonReadError or gives a record that writes and reads back equal; comparing its build with the
// program's is answered or refused as no integer, never anything else.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/state/updater/app_cast.h"
#include "app/utils/outside_json.h"

namespace {

[[noreturn]] void feedFuzzFault(const std::string& what) {
  std::fprintf(stderr, "update feed: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vorlane::AppCast cast;
  try {
    cast = vorlane::AppCast::fromJson(vorlane::json::parse(text, "AppCast"));
  } catch (const vorlane::JsonReadError& e) {
    if (e.message().empty()) feedFuzzFault("refused without a reason");
    return 0;
  } catch (const std::exception& e) {
    feedFuzzFault(std::string("failure of another kind: ") + e.what());
  }
  if (!(vorlane::AppCast::fromJson(cast.toJson()) == cast)) feedFuzzFault("read back otherwise: " + cast.toString());
  for (const char* package : {"0", "42", "9223372036854775807"}) {
    try {
      (void)cast.isNewerThan(package);
    } catch (const std::invalid_argument&) {
    } catch (const std::exception& e) {
      feedFuzzFault(std::string("comparison failed otherwise: ") + e.what());
    }
  }
  return 0;
}
