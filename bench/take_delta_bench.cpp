// Live partial updates of takes applied by their holders (read the cached copy, merge, parse,
// write the cache, publish): 1,000 updates spread over 50 takes, against a raw parse of the same
// cached bytes by nlohmann's parser. Prints where an update's time goes, both rates and their ratio.

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/preferences_store.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/takes/take_state_controller.h"
#include "bench/support/bench_smoke.h"
#include "tests/support/run_task.h"
#include "tools/fake_cloud/take_seed.h"

using namespace vorlane;

namespace {

class TakeBenchNoDelay final : public Delay {
 public:
  QCoro::Task<> wait(Duration) override { co_return; }
};

// The seeded still take as the service sends it, under another id.
Json takeBenchRecord(std::int64_t id) {
  static const Json seeded = *fake_cloud::TakeSeed::fromDefaultData().take(fake_cloud::TakeSeed::kStillTakeId);
  Json take = seeded;
  take["id"] = id;
  take["uid"] = "tk_bench_" + std::to_string(id);
  take["sequence_number"] = id % 40;
  return take;
}

double takeBenchRate(int count, std::chrono::steady_clock::duration took) {
  return count / std::chrono::duration<double>(took).count();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir folder;
  state::Container c(
      {state::overrideWithValue(localDatabaseDirectoryProvider, folder.path()),
       state::overrideWithValue(
           preferencesProvider,
           std::shared_ptr<PreferencesStore>(std::make_shared<QtPreferencesStore>(folder.filePath("prefs.ini")))),
       state::overrideWithValue(delayProvider, std::shared_ptr<Delay>(std::make_shared<TakeBenchNoDelay>())),
       state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(std::make_shared<SystemClock>()))});
  std::shared_ptr<LocalCacheDatabase> db = fakes::runTask(state::awaitData(c, cacheDatabaseProvider));

  constexpr int kTakes = 50;
  const int kUpdates = bench::fullOrSmoke(1000, 100);
  std::vector<std::string> bytes;
  std::vector<state::Subscription> subs;
  int published = 0;
  for (int i = 0; i < kTakes; ++i) {
    const std::int64_t id = 7000 + i;
    const Take take = Take::fromJson(takeBenchRecord(id));
    TakeStateController::writeToCache(take, *db, take.updatedAt, Instant::fromCivil(2026, 3, 2));
    bytes.push_back(db->takeWrappers().get(id)->data);
    subs.push_back(c.listen(takeStateControllerProvider(id), [&](const auto&, const auto&) { ++published; }));
  }
  cached::RecordWork& work = *c.read(takeWorkProvider);
  const auto drain = [&] {
    while (work.update.running() > 0 || work.update.waiting() > 0) QCoreApplication::processEvents();
  };
  const auto updateOf = [](int i) {
    return TakeDeltaUpdate{"bench", 7000 + i % kTakes,
                           Json{{"sequence_number", i}, {"name", "Take " + std::to_string(i)}}};
  };
  // Warm the statements.
  c.notifier(takeStateControllerProvider(7000)).deltaUpdate(updateOf(-1));
  drain();

  // The best of a few passes: on a shared machine one pass may lose its core midway.
  const int kPasses = bench::fullOrSmoke(5, 1);
  auto updatesTook = std::chrono::steady_clock::duration::max();
  int next = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    const auto updatesStart = std::chrono::steady_clock::now();
    for (int n = 0; n < kUpdates; ++n, ++next) {
      c.notifier(takeStateControllerProvider(7000 + next % kTakes)).deltaUpdate(updateOf(next));
      if (n % 64 == 63) drain();
    }
    drain();
    updatesTook = std::min(updatesTook, std::chrono::steady_clock::now() - updatesStart);
  }
  // Every take holds its last update, committed.
  QCoreApplication::processEvents();
  int lost = 0;
  for (int i = std::max(0, next - kTakes); i < next; ++i) {
    const auto stored = db->takeWrappers().get(7000 + i % kTakes);
    if (!stored || json::parse(stored->data).value("name", std::string()) != "Take " + std::to_string(i)) ++lost;
  }

  const int kRounds = bench::fullOrSmoke(20, 1);
  std::size_t keys = 0;
  // The reference is nlohmann's own parser: the toolkit's parse is the one the updates use.
  const auto parseStart = std::chrono::steady_clock::now();
  for (int r = 0; r < kRounds; ++r) {
    for (int i = 0; i < kUpdates; ++i) keys += Json::parse(bytes[static_cast<std::size_t>(i % kTakes)]).size();
  }
  const auto parseTook = std::chrono::steady_clock::now() - parseStart;

  std::size_t stepKeys = 0;
  // Where an update's time goes, step by step on one take.
  const int kSteps = bench::fullOrSmoke(1000, 20);
  std::chrono::steady_clock::duration tRead{}, tParse{}, tMerge{}, tRecord{}, tWrite{}, tDump{};
  for (int i = 0; i < kSteps; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const auto wrapper = db->takeWrappers().get(7001);
    const auto t1 = std::chrono::steady_clock::now();
    Json base = json::parse(wrapper->data);
    const auto t2 = std::chrono::steady_clock::now();
    Json merged = deepMerge(std::move(base), updateOf(i).resultDiff);
    const auto t3 = std::chrono::steady_clock::now();
    const Take parsed = Take::fromJson(merged);
    const auto t4 = std::chrono::steady_clock::now();
    // As a partial update writes it: the merged text, no store time, committed with its burst (the
    // last step commits what is left).
    cached::CachedRecordController<TakeKind>::writeToCache(parsed, *db, std::nullopt, &merged, Instant(),
                                                           LocalCacheDatabase::Commit::endOfTurn);
    if (i + 1 == kSteps) db->flush();
    const auto t5 = std::chrono::steady_clock::now();
    const std::string text = merged.dump();
    const auto t6 = std::chrono::steady_clock::now();
    stepKeys += text.size() > 0 ? merged.size() : 0;
    tRead += t1 - t0, tParse += t2 - t1, tMerge += t3 - t2, tRecord += t4 - t3, tWrite += t5 - t4, tDump += t6 - t5;
  }
  const auto us = [&](std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count() / kSteps;
  };
  // The serialize step times a second dump of the merged text: what the write spends on its own.
  const double stepsUs = us(tRead + tParse + tMerge + tRecord + tWrite);
  const auto share = [&](std::chrono::steady_clock::duration d) { return 100.0 * us(d) / stepsUs; };
  std::printf(
      "per update, us: read %.1f, parse %.1f, merge %.1f, record %.1f, write %.1f (of it: serialize %.1f), sum %.1f\n",
      us(tRead), us(tParse), us(tMerge), us(tRecord), us(tWrite), us(tDump), stepsUs);
  std::printf("share: read %.0f%%, parse %.0f%%, merge %.0f%%, record %.0f%%, write %.0f%% (of it: serialize %.0f%%)\n",
              share(tRead), share(tParse), share(tMerge), share(tRecord), share(tWrite), share(tDump));

  const double updates = takeBenchRate(kUpdates, updatesTook), parses = takeBenchRate(kUpdates * kRounds, parseTook);
  std::printf("takes: %d, record bytes: %zu, published: %d, keys: %zu\n", kTakes, bytes.front().size(), published,
              (keys / (kUpdates * kRounds) + stepKeys / kSteps) / 2);
  std::printf("take partial updates applied: %.0f/s (expected >= 20000/s), last updates missing from the cache: %d\n",
              updates, lost);
  std::printf("raw parses of the same bytes: %.0f/s\n", parses);
  std::printf("ratio: %.2fx (expected >= 0.25x)\n", updates / parses);
  return lost == 0 ? 0 : 1;
}
