/*
 * Gives the unpacking state its text and hash by matching on the alternative it holds.
 */
#include "app/state/asset_unpacker/models/asset_unpacker_state.h"

#include <functional>

namespace vorlane {

std::string AssetUnpackerState::toString() const {
  return match([](const AssetUnpackerStateUnpacking&) { return std::string("AssetUnpackerState.unpacking()"); },
               [](const AssetUnpackerStateUnpacked& s) { return "AssetUnpackerState.unpacked(compositorPath: " + s.compositorPath + ")"; });
}

std::size_t AssetUnpackerState::hash() const {
  // The added 1 keeps a path that hashes to 0 apart from unpacking: 1 + 31 * 0 = 1.
  return match([](const AssetUnpackerStateUnpacking&) -> std::size_t { return 0; },
               [](const AssetUnpackerStateUnpacked& s) { return 1 + 31 * std::hash<std::string>()(s.compositorPath); });
}

}  // namespace vorlane
