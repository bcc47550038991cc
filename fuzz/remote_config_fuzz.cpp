// Reading the service's remote configuration: the data text of the latest configuration, taken
// as the loaded entries over the shipped defaults. Whatever the bytes, the data is refused with a
// runtime_error or gives entries whose readers answer: the bundle counts are positive, a target
// builder version is read or refused with the reader's own errors, and the state prints.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/state/remote_config/remote_config_state.h"
#include "app/utils/instant.h"

namespace {

[[noreturn]] void remoteConfigFuzzFault(const std::string& what) {
  std::fprintf(stderr, "remote config: %s\n", what.c_str());
  std::abort();
}

void remoteConfigFuzzRead(const vorlane::RemoteConfigState& state) {
  if (state.creditsBundleOffersCount() < 1) remoteConfigFuzzFault("no bundle steps");
  if (state.creditsBundleOffersQuantityMultiplier() < 1) remoteConfigFuzzFault("no bundles a step");
  for (const auto& read :
       {&vorlane::RemoteConfigState::targetBuilderVersion, &vorlane::RemoteConfigState::loadedTargetBuilderVersion}) {
    try {
      (state.*read)();
    } catch (const vorlane::FormatError&) {
    } catch (const vorlane::JsonReadError&) {
    } catch (const std::exception& e) {
      remoteConfigFuzzFault(std::string("builder version failed otherwise: ") + e.what());
    }
  }
  if (state.toString().empty()) remoteConfigFuzzFault("no text form");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vorlane::RemoteConfigEntries entries;
  try {
    entries = vorlane::remoteConfigEntriesFromData(text);
  } catch (const std::runtime_error& e) {
    if (std::string(e.what()).empty()) remoteConfigFuzzFault("refused without a reason");
    return 0;
  } catch (const std::exception& e) {
    remoteConfigFuzzFault(std::string("failure of another kind: ") + e.what());
  }
  const vorlane::RemoteConfigEntries defaults = {{"credits_bundle_offers_count", "40"},
                                                 {"target_builder_version", "1.0.0"}};
  remoteConfigFuzzRead(vorlane::RemoteConfigState::loaded(1, defaults, vorlane::DataSource::Link, entries));
  // The shipped defaults are read the same way, from the whole object.
  remoteConfigFuzzRead(vorlane::RemoteConfigState::defaultsLoaded(entries));
  return 0;
}
