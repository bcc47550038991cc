#pragma once

// Composable holders against the fake cloud over real HTTP, cached in a real SQLite file, with
// time on a manual clock; and a relay of the fake cloud's event stream to the holders, as the
// application's dispatcher hands them the composable updates.

#include <QUrlQuery>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/platform/sse_client.h"
#include "app/state/composable/composable_state_controller.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/logging.h"
#include "tests/support/account_fixture.h"
#include "tests/support/composable_seed.h"

namespace vorlane::test {

inline constexpr const char* kComposableDetail = "/composable-api/v2/composables/detail/";
inline constexpr const char* kComposableDetailWs = "/composable-api/v2/composables/detail-ws/";
inline constexpr std::int64_t kCourtyard = 301;  // a seeded scene of the signed-in account

// Reads the gateway's composable updates and calls the holders' fullUpdate and deltaUpdate.
class ComposableStreamRelay {
 public:
  ComposableStreamRelay(fakes::AccountFixture& f, state::Container& c) : client_(f.time) {
    const Json subscriptions = Json::array({{{"eventType", "composable-full-update"}, {"oneOf", Json::array()}},
                                            {{"eventType", "composable-delta-update"}, {"oneOf", Json::array()}}});
    QUrl url(f.cloud->baseUrl().toString() + QStringLiteral("/_rig/v1/connection/sse"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subscriptions"), QString::fromStdString(subscriptions.dump()));
    url.setQuery(query);
    client_.subscribe(url, {{"Accept", "text/event-stream"}, {"Cache-Control", "no-cache"}}, {[this, &c](const SseBlock& block) { relay(c, block); }, [this](const SseError&) { ended = true; }});
  }

  int relayed = 0;
  bool ended = false;

 private:
  void relay(state::Container& c, const SseBlock& block) {
    const Json envelope = Json::parse(block.data, nullptr, false);
    if (!envelope.is_object() || !envelope.contains("data")) return;
    const Json& data = envelope["data"];
    if (block.event == "composable-full-update") {
      const Composable composable = Composable::fromJson(data.at("composable"));
      c.notifier(composableStateControllerProvider(composable.id)).fullUpdate(composable);
      ++relayed;
    } else if (block.event == "composable-delta-update") {
      const ComposableDeltaUpdate update = ComposableDeltaUpdate::fromJson(data);
      c.notifier(composableStateControllerProvider(update.composableId)).deltaUpdate(update);
      ++relayed;
    }
  }

  QtSseClient client_;
};

struct ComposableHolders : ::testing::Test {
  fakes::AccountFixture f;
  std::unique_ptr<state::Container> c = f.makeContainer();
  // What each observed holder published, in order.
  std::map<std::int64_t, std::vector<ComposableState>> seen;
  std::map<std::int64_t, state::Subscription> subs;
  // "LEVEL logger: message", and the manual time it was logged at.
  std::vector<std::string> logs;
  std::vector<Instant> logTimes;
  int logSub = Logger::root().subscribe([this](const LogRecord& r) {
    logs.push_back(std::string(levelName(r.level)) + " " + r.loggerName + ": " + r.message);
    logTimes.push_back(f.time->now());
  });

  ComposableHolders() {
    Logger::root().setLevel(LogLevel::Finest);
    f.signIn(fakes::kAdaFirebaseUid);
  }
  ~ComposableHolders() override {
    subs.clear();
    c.reset();
    Logger::root().unsubscribe(logSub);
  }

  // A new container on the same database, its clock starting at `at`.
  void restartAt(Instant at) {
    subs.clear();
    seen.clear();
    c.reset();
    f.time = std::make_shared<ManualTime>(at);
    c = f.makeContainer();
  }

  ComposableStateController& holder(std::int64_t id) {
    if (!subs.count(id)) {
      subs.emplace(id, c->listen(composableStateControllerProvider(id),
                                 [this, id](const auto&, const ComposableState& s) { seen[id].push_back(s); }));
    }
    return c->notifier(composableStateControllerProvider(id));
  }
  const ComposableState& state(std::int64_t id) { return c->read(composableStateControllerProvider(id)); }
  LocalCacheDatabase& db() { return *fakes::runTask(state::awaitData(*c, cacheDatabaseProvider)); }
  std::optional<ComposableWrapper> cached(std::int64_t id) { return db().composableWrappers().get(id); }
  cached::RecordWork& work() { return *c->read(composableWorkProvider); }
  bool idle() {
    auto& w = work();
    return w.fetching.empty() && w.load.running() == 0 && w.load.waiting() == 0 && w.update.running() == 0 &&
           w.update.waiting() == 0 && w.fetch.running() == 0 && w.fetchWs->running() == 0;
  }
  // Runs the loop until every queue is idle (pauses included).
  bool settle() {
    f.pump(4);
    return f.pumpUntil([&] { return idle(); });
  }
  bool logged(const std::string& part) const {
    return std::any_of(logs.begin(), logs.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  static Json seeded(std::int64_t id) { return *fakes::composableSeed().composable(id); }
  static Instant seededUpdatedAt(std::int64_t id) { return Instant::parseIso(seeded(id)["updated_at"].get<std::string>()); }
  // Stores a copy as a REST fetch would (with a full-update time) or as a partial update would.
  void putCache(const Json& data, std::optional<Instant> fullCacheStoredAt) {
    const Composable composable = Composable::fromJson(data);
    auto& d = db();
    ComposableStateController::writeToCache(composable, d, fullCacheStoredAt ? std::optional(composable.updatedAt) : std::nullopt,
                                            &data, fullCacheStoredAt.value_or(Instant()));
  }
};

}  // namespace vorlane::test
