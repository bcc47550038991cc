#include "app/ui/sse/sse_ui_model.h"

#include "app/state/sse/sse_state_controller.h"
#include "app/ui/sse/sse_reconnect_watch.h"

namespace vorlane {

void SSEUIModel::attach(state::Container& container) {
  subscription_.emplace(watchFinalSseFailures(container, sseStateProvider, [this] { emit finalFailure(); }));
}

void SSEUIModel::reconnect() {
  if (container_) container_->invalidate(sseStateProvider);
}

}  // namespace vorlane
