#include "app/ui/sse/sse_ui_model.h"

#if __has_include("app/state/sse/sse_state_controller.h")
#include "app/state/sse/sse_state_controller.h"
#define VORLANE_SSE_HOLDER 1
#else
#include "app/state/placeholders/event_stream_holders.h"
#endif
#include "app/ui/sse/sse_reconnect_watch.h"

namespace vorlane {

void SSEUIModel::attach(state::Container& container) {
#ifdef VORLANE_SSE_HOLDER
  subscription_.emplace(watchFinalSseFailures(container, sseStateProvider, [this] { emit finalFailure(); }));
#else
  (void)container;
#endif
}

void SSEUIModel::reconnect() {
  if (container_) container_->invalidate(sseStateProvider);
}

}  // namespace vorlane
