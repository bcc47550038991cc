// The event stream's take updates on a take holder: partial updates apply at once and only when
// not older than the cached copy, full updates always; a shown take keeps where it came from.

#include "tests/app/state/takes/take_fixture.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace take_updates_test {
namespace {

using TakeUpdates = test::TakeHolders;

enum class Kind { delta, full };

struct UpdateRow {
  const char* name;
  Kind kind;
  bool shown;      // a fetched copy is shown before the update
  Duration shift;  // the update's updatedAt minus the cached one
  bool applied;
  std::string source;  // of the state after the update
  std::string warning;
};

const UpdateRow kUpdateRows[] = {
    {"partial, newer, nothing shown", Kind::delta, false, 1s, true, "delta", ""},
    {"partial, same time: applied", Kind::delta, false, 0s, true, "delta", ""},
    {"partial, older: dropped", Kind::delta, false, -1s, false, "notSynced",
     "t-7101 update (2026-03-02 09:59:59.000Z) is older than cache (2026-03-02 10:00:00.000Z)"},
    {"partial over a fetched copy keeps its source", Kind::delta, true, 1s, true, "network", ""},
    {"full, older: applied all the same", Kind::full, false, -1s, true, "full", ""},
    {"full over a fetched copy keeps its source", Kind::full, true, -1s, true, "network", ""},
};

TEST_F(TakeUpdates, PartialUpdatesYieldToTheCacheAndFullUpdatesAlwaysApply) {
  const std::int64_t id = test::kCourtyardTake;
  for (const UpdateRow& row : kUpdateRows) {
    SCOPED_TRACE(row.name);
    restartAt(test::kTakeUpdatedAt + 1h);
    db().clearAll();
    putCache(test::takeJson(id), f.time->now() - 10s);
    if (row.shown) {
      fakes::runTask(holder(id).fetchLatestData());
      ASSERT_TRUE(settle());
    }
    (void)holder(id);
    const TakeState before = state(id);
    logs.clear();
    const Instant updatedAt = test::kTakeUpdatedAt + row.shift;
    const Instant handedAt = f.time->now();
    if (row.kind == Kind::delta) {
      holder(id).deltaUpdate(
          TakeDeltaUpdate{"run", id, Json{{"updated_at", updatedAt.toIso()}, {"sequence_number", 9}}});
    } else {
      holder(id).fullUpdate(Take::fromJson(test::takeJson(id, updatedAt, 9)));
    }
    // Applied at once: the clock does not move.
    ASSERT_TRUE(
        fakes::processEventsUntil([&] { return work().update.running() == 0 && work().update.waiting() == 0; }));
    const std::optional<TakeWrapper> after = cached(id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->sequenceNumber, row.applied ? 9 : 1);
    EXPECT_EQ(test::takeSource(state(id)), row.source);
    if (row.applied) {
      const auto* s = state(id).as<take_state::Synced>();
      ASSERT_TRUE(s);
      EXPECT_EQ(s->data.sequenceNumber, 9);
      EXPECT_EQ(s->loadTime, row.shown ? before.as<take_state::Synced>()->loadTime : handedAt);
      // A partial copy has no full-copy times; a full one is stored now.
      EXPECT_EQ(after->fullUpdatedAt, row.kind == Kind::full ? std::optional(updatedAt) : std::nullopt);
      EXPECT_EQ(after->fullCacheStoredAt, row.kind == Kind::full ? std::optional(handedAt) : std::nullopt);
    }
    if (!row.warning.empty()) {
      EXPECT_TRUE(logged("WARNING take_state_controller: " + row.warning)) << row.warning;
    }
  }
}

TEST_F(TakeUpdates, PartialUpdatesWithoutACopyOrNotMakingATakeAreDroppedAndADiscardedHolderStillCaches) {
  const std::int64_t id = test::kCourtyardTake;
  restartAt(test::kTakeUpdatedAt + 1h);
  holder(id).deltaUpdate(TakeDeltaUpdate{"run", id, Json{{"sequence_number", 9}}});
  ASSERT_TRUE(settle());
  EXPECT_TRUE(logged("WARNING take_state_controller: take wrapper not found t-7101"));
  EXPECT_TRUE(seen[id].empty());
  EXPECT_FALSE(cached(id));

  putCache(test::takeJson(id), f.time->now());
  holder(id).deltaUpdate(
      TakeDeltaUpdate{"run", id, Json{{"sequence_number", "nine"}, {"uid", "tk_signed?Signature=abc"}}});
  ASSERT_TRUE(settle());
  EXPECT_TRUE(logged("WARNING take_state_controller: failed to parse updatedMap: "));
  // The keys are logged, never the values.
  EXPECT_TRUE(logged("FINER take_state_controller: deltaUpdate t-7101 [sequence_number, uid]"));
  EXPECT_FALSE(logged("Signature=abc"));
  EXPECT_EQ(cached(id)->sequenceNumber, 1);
  EXPECT_TRUE(seen[id].empty());

  // Handed over by the stream to a holder nobody watches, which is gone before its turn.
  c->notifier(takeStateControllerProvider(id + 1));
  putCache(test::takeJson(id + 1), f.time->now());
  c->notifier(takeStateControllerProvider(id + 1))
      .deltaUpdate(TakeDeltaUpdate{"run", id + 1, Json{{"sequence_number", 5}}});
  c->notifier(takeStateControllerProvider(id + 1))
      .fullUpdate(Take::fromJson(test::takeJson(id + 1, test::kTakeUpdatedAt + 1s, 6)));
  c->collectUnobserved();
  ASSERT_TRUE(settle());
  EXPECT_EQ(cached(id + 1)->sequenceNumber, 6);
}

}  // namespace

}  // namespace take_updates_test
