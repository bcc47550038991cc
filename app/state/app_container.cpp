/*
 * Keeps the run's container as a plain pointer, neither owned nor guarded by a lock.
 */
#include "app/state/app_container.h"

namespace vorlane {

namespace {
state::Container* g_appContainer = nullptr;
}  // namespace

state::Container* appContainer() { return g_appContainer; }
void setAppContainer(state::Container* container) { g_appContainer = container; }

}  // namespace vorlane
