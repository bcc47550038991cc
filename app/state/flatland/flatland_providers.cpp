#include "app/state/flatland/flatland_providers.h"

namespace vorlane {

std::string EndTabMode::name() const {
  return is<EndTabModeJobs>() ? "jobs" : "softwareConnections";
}

void openEndTab(state::Container& container, EndTabMode mode) {
  container.notifier(endTabModeProvider).set(std::move(mode));
  container.read(mainScaffoldKeyProvider)->openEndDrawer();
}

}  // namespace vorlane
