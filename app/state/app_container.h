#pragma once

// The container of this run. Views that QML creates get no constructor arguments, so they find
// their container here.

#include "app/state/container.h"

namespace vorlane {

// Null before start-up made it (tests set their own).
state::Container* appContainer();
void setAppContainer(state::Container* container);

}  // namespace vorlane
