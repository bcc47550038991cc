/*
 * Stores the engine's container before calling attach(), whose overrides already read it; without
 * one, attach() is skipped.
 */
#include "app/ui/common/container_view_model.h"

#include "app/state/engine_container.h"

namespace vorlane {

void ContainerViewModel::classBegin() {
  if (container_) return;
  container_ = EngineContainer::of(this);
  if (container_) attach(*container_);
}

}  // namespace vorlane
