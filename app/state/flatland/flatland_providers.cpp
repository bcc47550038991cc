/*
 * Defines the main window's shared handles and a helper that joins two of them to show something
 * in the end drawer.
 */
#include "app/state/flatland/flatland_providers.h"

namespace vorlane {

void openEndTab(state::Container& container, EndTabMode mode) {
  // The mode goes first, so the drawer has its content when it opens; with no scaffold attached
  // the mode stays set.
  container.notifier(endTabModeProvider).set(std::move(mode));
  container.read(mainScaffoldKeyProvider)->openEndDrawer();
}

const state::NotifierProvider<SelectedDestination> selectedDestinationProvider("selectedDestinationProvider",
                                                                               state::Lifetime::KeepAlive);

const state::NotifierProvider<EndTabModeHolder> endTabModeProvider("endTabModeProvider", state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<MainScaffoldKey>> mainScaffoldKeyProvider(
    "mainScaffoldKeyProvider", [](state::Ref&) { return std::make_shared<MainScaffoldKey>(); },
    state::Lifetime::KeepAlive);

const state::NotifierProvider<ScenesTabPopCount> scenesTabPopCountProvider("scenesTabPopCountProvider");

}  // namespace vorlane
