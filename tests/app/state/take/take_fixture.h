#pragma once

// Take holders against the fake cloud over real HTTP, cached in a real SQLite file, with time on a
// manual clock. The fake cloud holds the takes the tests give it.

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/take/take_state_controller.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/logging.h"
#include "tests/support/account_fixture.h"
#include "tests/support/run_task.h"
#include "tools/fake_cloud/take_seed.h"

namespace vorlane::test {

inline const QString kTakeDetail = QStringLiteral("/render-api/v2/takes/detail/");
inline const QString kTakeDetailWs = QStringLiteral("/render-api/v2/takes/detail-ws/");
inline constexpr std::int64_t kCourtyardTake = 7101;
inline const Instant kTakeUpdatedAt = Instant::parseIso("2026-03-02T10:00:00.000Z");

// The seeded still take as the service sends it, under another id.
inline Json takeJson(std::int64_t id, Instant updatedAt = kTakeUpdatedAt, int sequence = 1) {
  static const Json seeded = *fake_cloud::TakeSeed::fromDefaultData().take(fake_cloud::TakeSeed::kStillTakeId);
  Json take = seeded;
  take["id"] = id;
  take["uid"] = "tk_" + std::to_string(id);
  take["sequence_number"] = sequence;
  take["updated_at"] = updatedAt.toIso();
  return take;
}

struct TakeHolders : ::testing::Test {
  fakes::AccountFixture f;
  std::unique_ptr<state::Container> c = f.makeContainer();
  // What each observed holder published, in order.
  std::map<std::int64_t, std::vector<TakeState>> seen;
  std::map<std::int64_t, state::Subscription> subs;
  std::vector<std::string> logs;  // "LEVEL logger: message"
  int logSub = Logger::root().subscribe(
      [this](const LogRecord& r) { logs.push_back(std::string(levelName(r.level)) + " " + r.loggerName + ": " + r.message); });

  TakeHolders() {
    Logger::root().setLevel(LogLevel::Finest);
    f.signIn(fakes::kAdaFirebaseUid);
    serve({takeJson(kCourtyardTake), takeJson(kCourtyardTake + 1, kTakeUpdatedAt, 2)});
  }
  ~TakeHolders() override {
    subs.clear();
    c.reset();
    Logger::root().unsubscribe(logSub);
  }

  // Adds or replaces the fake cloud's takes.
  void serve(const std::vector<Json>& takes) {
    const Json answer = f.cloud->control("render-api/records", Json{{"takes", takes}});
    ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
  }

  // A new container on the same database, its clock starting at `at`.
  void restartAt(Instant at) {
    subs.clear();
    seen.clear();
    c.reset();
    f.time = std::make_shared<ManualTime>(at);
    c = f.makeContainer();
  }

  TakeStateController& holder(std::int64_t id) {
    if (!subs.count(id)) {
      subs.emplace(id, c->listen(takeStateControllerProvider(id), [this, id](const auto&, const TakeState& s) { seen[id].push_back(s); }));
    }
    return c->notifier(takeStateControllerProvider(id));
  }
  const TakeState& state(std::int64_t id) { return c->read(takeStateControllerProvider(id)); }
  LocalCacheDatabase& db() { return *fakes::runTask(state::awaitData(*c, cacheDatabaseProvider)); }
  std::optional<TakeWrapper> cached(std::int64_t id) { return db().takeWrappers().get(id); }
  cached::RecordWork& work() { return *c->read(takeWorkProvider); }
  bool idle() {
    auto& w = work();
    return w.fetching.empty() && w.load.running() == 0 && w.load.waiting() == 0 && w.update.running() == 0 &&
           w.update.waiting() == 0 && w.fetch.running() == 0 && w.fetch.waiting() == 0 && w.fetchWs->running() == 0 &&
           w.fetchWs->waiting() == 0;
  }
  // Runs the loop until every queue is idle (pauses included); the clock moves 5 ms a round.
  bool settle() {
    f.pump(4);
    return f.pumpUntil([&] { return idle(); });
  }
  bool logged(const std::string& part) const {
    return std::any_of(logs.begin(), logs.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  // Stores a copy as a REST fetch would (a complete copy stored at `storedAt`) or as a partial
  // update would (no store time).
  void putCache(const Json& data, std::optional<Instant> storedAt) {
    const Take take = Take::fromJson(data);
    TakeStateController::writeToCache(take, db(), storedAt ? std::optional(take.updatedAt) : std::nullopt, storedAt.value_or(Instant()));
  }
};

// Where a synced state's record came from, in short; "notSynced" or "failed" otherwise.
inline std::string takeSource(const TakeState& s) {
  if (const auto* n = s.as<take_state::NotSynced>()) return n->error ? "failed" : "notSynced";
  return s.as<take_state::Synced>()->loadSource.match([](const LoadSourceNetwork&) { return std::string("network"); },
                                                     [](const LoadSourceCache&) { return std::string("cache"); },
                                                     [](const LoadSourceWebsocketDeltaUpdate&) { return std::string("delta"); },
                                                     [](const LoadSourceWebsocketFullUpdate&) { return std::string("full"); });
}

}  // namespace vorlane::test
