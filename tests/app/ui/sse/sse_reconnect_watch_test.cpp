// The overlay's watch of an event stream's final failures, over a scripted stream holder.

#include <gtest/gtest.h>

#include <vector>

#include "app/state/common/sse_state.h"
#include "app/state/container.h"
#include "app/ui/sse/sse_reconnect_watch.h"

using namespace vorlane;

namespace {

class ScriptedStreamHolder final : public state::StateHolder<SSEState> {
 public:
  void set(SSEState next) { setState(std::move(next)); }

 protected:
  SSEState build() override { return SSEState::uninitialized(); }
};

const state::NotifierProvider<ScriptedStreamHolder> scriptedStreamProvider("scriptedStreamProvider");

TEST(SseReconnectWatch, TellsOfEachFinalFailureAsItHappensAcrossReplacedHolders) {
  state::Container c;
  c.notifier(scriptedStreamProvider).set(SSEState::error(true));
  int told = 0;
  // A failure that was there before the watch began is not a change.
  const auto watch = watchFinalSseFailures(c, scriptedStreamProvider, [&] { ++told; });
  EXPECT_EQ(told, 0);

  struct Step {
    const char* name;
    bool replaceHolder;
    SSEState state;
    int toldAfter;
  };
  const Step steps[] = {
      {"a new holder", true, SSEState::connecting(), 0},
      {"an intermediate failure", false, SSEState::error(false), 0},
      {"connecting again", false, SSEState::connecting(), 0},
      {"connected", false, SSEState::connected(), 0},
      {"the sixth failure", false, SSEState::error(true), 1},
      {"a holder after the reconnect", true, SSEState::connecting(), 1},
      {"its own sixth failure", false, SSEState::error(true), 2},
      {"a replacement that never starts", true, SSEState::uninitialized(), 2},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.replaceHolder) c.invalidate(scriptedStreamProvider);
    c.notifier(scriptedStreamProvider).set(step.state);
    EXPECT_EQ(told, step.toldAfter);
  }
  // The watch keeps the holder: nothing else observes it.
  c.collectUnobserved();
  EXPECT_TRUE(c.exists(scriptedStreamProvider));
}

}  // namespace
