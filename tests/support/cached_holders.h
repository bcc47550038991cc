#pragma once

// Holders of one cached-record kind against the fake cloud over real HTTP, cached in a real
// SQLite file, with time on a manual clock: what each observed holder published, the log, and
// the kind's queues for settling.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/common/cached_record.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/logging.h"
#include "tests/support/account_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

namespace vorlane::test {

template <class Controller, class State>
struct CachedHolders : ::testing::Test {
  using Family = state::NotifierFamily<Controller, std::int64_t>;
  using Work = state::Provider<std::shared_ptr<cached::RecordWork>>;

  fakes::AccountFixture f;
  std::unique_ptr<state::Container> c = f.makeContainer();
  // What each observed holder published, in order.
  std::map<std::int64_t, std::vector<State>> seen;
  std::map<std::int64_t, state::Subscription> subs;
  // "LEVEL logger: message" at every level, and the manual time each line was logged at.
  std::vector<Instant> logTimes;
  LogCapture logs{{.form = LogCapture::Form::full,
                   .levels = {{"", LogLevel::Finest}},
                   .onRecord = [this](const LogRecord&) { logTimes.push_back(f.time->now()); }}};

  CachedHolders(const Family& family, const Work& workProvider) : family_(family), work_(workProvider) {
    f.signIn(fakes::kAdaFirebaseUid);
  }
  ~CachedHolders() override {
    subs.clear();
    c.reset();
  }

  // Adds or replaces the fake cloud's records of one kind ("takes", "renders").
  void serveRecords(const char* kind, const std::vector<Json>& records) {
    const Json answer = f.cloud->control("render-api/records", Json{{kind, records}});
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

  Controller& holder(std::int64_t id) {
    if (!subs.count(id)) {
      subs.emplace(id, c->listen(family_(id), [this, id](const auto&, const State& s) { seen[id].push_back(s); }));
    }
    return c->notifier(family_(id));
  }
  const State& state(std::int64_t id) { return c->read(family_(id)); }
  LocalCacheDatabase& db() { return *fakes::runTask(state::awaitData(*c, cacheDatabaseProvider)); }
  cached::RecordWork& work() { return *c->read(work_); }
  bool idle() {
    auto& w = work();
    return w.fetching.empty() && w.loadsUnderWay == 0 && w.load.running() == 0 && w.load.waiting() == 0 &&
           w.update.running() == 0 && w.update.waiting() == 0 && w.fetch.running() == 0 && w.fetch.waiting() == 0 &&
           w.fetchWs->running() == 0 && w.fetchWs->waiting() == 0;
  }
  // Runs the loop until every queue is idle (pauses included); the clock moves 5 ms a round.
  bool settle() {
    f.pump(4);
    return f.pumpUntil([&] { return idle(); });
  }
  bool logged(const std::string& part) const {
    return std::any_of(logs.begin(), logs.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

 private:
  const Family& family_;
  const Work& work_;
};

}  // namespace vorlane::test
