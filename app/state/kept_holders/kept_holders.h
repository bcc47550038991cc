#pragma once

// The holders that live for the whole run once the main window's first frame is out: the local
// settings, Blender and its add-ons, the scene location, the account's event stream, the clean-up,
// the unpacker, the stores, the add-on endpoint and the deep links. They open stores, unpack assets
// and run Blender, so the root view starts them only after that frame (the landing waits for none
// of it).

#include <vector>

#include "app/state/container.h"

namespace vorlane {

// Their handles, in the order they start.
const std::vector<const state::ProviderBase*>& keptHolderHandles();

// Builds each of them and keeps it while the subscriptions live. Each on its own: one failing to
// start does not keep the others from starting.
std::vector<state::Subscription> keepHolders(state::Container& container);

}  // namespace vorlane
