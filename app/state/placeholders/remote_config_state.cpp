/*
 * Looks entries up in the holder's current state; an absent key gives 0 or an empty string.
 */
#include "app/state/placeholders/remote_config_state.h"

#include <charconv>
#include <stdexcept>

namespace vorlane {

std::int64_t RemoteConfigController::getInt(const std::string& key) const {
  auto it = state().entries.find(key);
  if (it == state().entries.end()) return 0;
  std::int64_t v = 0;
  const auto& s = it->second;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first non-digit: "12px" parses to 12 without an error, and only the
  // end check rejects it.
  if (ec != std::errc() || end != s.data() + s.size()) throw std::invalid_argument("not an integer: " + s);
  return v;
}

std::string RemoteConfigController::getString(const std::string& key) const {
  auto it = state().entries.find(key);
  return it == state().entries.end() ? std::string() : it->second;
}

}  // namespace vorlane
