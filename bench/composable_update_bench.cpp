// A live partial update of a composable applied by its holder (read the cached copy, merge, parse,
// write the cache in its own transaction, publish), with the wait before it set to zero, against
// a raw parse of the same cached bytes. Prints both rates and their ratio.

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/platform/preferences_store.h"
#include "app/state/composables/composable_state_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/preferences_store_provider.h"
#include "bench/support/bench_smoke.h"
#include "tests/support/run_task.h"

using namespace vorlane;

namespace {

// Measures what deltaUpdate costs on the holder of scene 301, first end to end and then step by
// step. main seeds the cache through writeToCache, subscribes to the holder and queues deltas,
// which finish only while the event loop is pumped, so each timed stretch ends with a drain. The
// plain parse loop then runs over the seeded text, and a last loop calls read, parse, merge,
// record, dump and write directly, without the holder. The seeding has to come first, because the
// later reads of record 301 use the result unchecked.
class ZeroDelay final : public Delay {
 public:
  QCoro::Task<> wait(Duration) override { co_return; }
};

// The fake cloud's seeded scene 301, as the service sends it.
constexpr const char*
    kSeededScene = R"json({"id":301,"uid":"c_courtyard_dusk","name":"Courtyard at Dusk","description":"An inner courtyard as the light goes.","status":{"license":{"original_creator_name":"Mira Stone","original_asset_url":"https://assets.example.org/courtyard","license_type":"CCBY4"},"status_type":"PublishedComposableStatus"},"created_at":"2025-11-01T08:00:00.000Z","updated_at":"2025-11-05T18:30:00.000Z","owner":{"id":1001,"uid":"cr_ada_lumen","name":"Ada Lumen","username":"ada","profile_picture_download_url":null,"profile_picture_download_expire":null},"current_composable_version_id":3101,"updating_composable_version_id":null,"reprocessing_composable_version_id":null,"previous_composable_version_id":null,"workspace_id":501,"extras":{"reality_bridge":true},"tags":[{"uid":"tag_arch","key":"style","value":"architecture","weight":3,"runtimeType":"synced"},{"id":"fresh-1","uid":"","key":"mood","value":"dusk","weight":0,"runtimeType":"freshTag"}],"in_default_collection":true,"in_favourites_collection":true,"collections":[{"uid":"col_default_ada","created_at":"2025-01-01T00:00:00.000Z","updated_at":"2025-06-01T00:00:00.000Z","collection_type":{"__typename":"defaultC"},"collection_status":{"__typename":"PrivateCollectionStatus"}},{"uid":"col_fav_ada","created_at":"2025-01-01T00:00:00.000Z","updated_at":"2025-06-01T00:00:00.000Z","collection_type":{"__typename":"favourite"},"collection_status":{"__typename":"PrivateCollectionStatus"}},{"uid":"col_pack_stone","created_at":"2025-01-01T00:00:00.000Z","updated_at":"2025-06-01T00:00:00.000Z","collection_type":{"name":"Stone and light","description":"Scenes of old stone.","banner_image_download_url":"https://cdn.vorlane.example/files/pack-banner.jpg?X-Signature=06e1a3e8a8ac044b&Expires=1767312000","banner_image_download_expire":"2026-01-02T00:00:00.123456Z","__typename":"pack"},"collection_status":{"__typename":"PublicCollectionStatus"}},{"uid":"col_carousel","created_at":"2025-01-01T00:00:00.000Z","updated_at":"2025-06-01T00:00:00.000Z","collection_type":{"order":["c_courtyard_dusk","c_stone_hall"],"name":"Featured","__typename":"storeCarousel"},"collection_status":{"__typename":"PublicCollectionStatus"}}],"take_count":12,"completed_take_count":10,"asset_render_count":4,"editing_enabled":true})json";

// Converts to fractional seconds before dividing, so short runs keep their precision: 5000 updates
// in 250 ms give 5000 / 0.25 = 20000.
double perSecond(int count, std::chrono::steady_clock::duration took) {
  return count / std::chrono::duration<double>(took).count();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Declared before the container, so it is destroyed after it and the directory outlives the
  // container that was given its path.
  QTemporaryDir folder;
  state::Container c(
      {state::overrideWithValue(localDatabaseDirectoryProvider, folder.path()),
       state::overrideWithValue(
           preferencesProvider,
           std::shared_ptr<PreferencesStore>(std::make_shared<QtPreferencesStore>(folder.filePath("prefs.ini")))),
       state::overrideWithValue(delayProvider, std::shared_ptr<Delay>(std::make_shared<ZeroDelay>())),
       state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(std::make_shared<SystemClock>()))});
  std::shared_ptr<LocalCacheDatabase> db = fakes::runTask(state::awaitData(c, cacheDatabaseProvider));
  const Json seeded = Json::parse(kSeededScene);
  const Composable record = Composable::fromJson(seeded);
  ComposableStateController::writeToCache(record, *db, record.updatedAt, nullptr, Instant::fromCivil(2026, 1, 1));
  // A copy taken before any update runs, so the parse loop below reads the seeded text and not one
  // the updates have rewritten.
  const std::string bytes = db->composableWrappers().get(301)->data;

  int published = 0;
  // The callback writes to published by reference; published is declared first and so outlives the
  // subscription.
  state::Subscription sub =
      c.listen(composableStateControllerProvider(301), [&](const auto&, const auto&) { ++published; });
  auto& holder = c.notifier(composableStateControllerProvider(301));
  cached::RecordWork& work = *c.read(composableWorkProvider);
  // Pumps the loop until nothing is running or waiting. Both counts matter: an update still
  // waiting has yet to do its work even when none is running. processEvents returns at once when
  // there is nothing to do, so this spins rather than sleeps.
  const auto drain = [&] {
    while (work.update.running() > 0 || work.update.waiting() > 0) QCoreApplication::processEvents();
  };

  const int kUpdates = bench::fullOrSmoke(5000, 100);
  // The value -1 is one the timed loop never sends, so the loop's first delta, with 0, still
  // changes the record.
  holder.deltaUpdate(Json{{"take_count", -1}});  // warm the statements
  // Finishes the warm-up before the clock starts, or its cost would fall into the timed stretch.
  drain();
  const auto updatesStart = std::chrono::steady_clock::now();
  for (int i = 0; i < kUpdates; ++i) {
    // Each delta differs from the one before: take_count rises, and reality_bridge is true for
    // even i and false for odd. The nested extras object makes the merge go below the top level.
    holder.deltaUpdate(Json{{"take_count", i}, {"extras", {{"reality_bridge", (i % 2) == 0}}}});
    // Keeps the backlog to at most 64 updates. The drains come at i = 63, 127 and so on; of 5000
    // updates, 78 batches cover 4992 and the last 8 are left to the drain after the loop.
    if (i % 64 == 63) drain();
  }
  drain();
  // Read only after the last drain, so the time covers updates completed and not merely queued.
  const auto updatesTook = std::chrono::steady_clock::now() - updatesStart;

  const int kParses = bench::fullOrSmoke(20000, 100);
  std::size_t keys = 0;
  const auto parseStart = std::chrono::steady_clock::now();
  // Adding up the sizes uses each parse's result, so the work cannot be dropped as dead code.
  for (int i = 0; i < kParses; ++i) keys += json::parse(bytes).size();
  const auto parseTook = std::chrono::steady_clock::now() - parseStart;

  // Where an update's time goes, step by step on the same record.
  const int kSteps = bench::fullOrSmoke(2000, 20);
  // The braces set each total to zero; a duration declared without them would start with an
  // indeterminate value.
  std::chrono::steady_clock::duration tRead{}, tParse{}, tMerge{}, tRecord{}, tDump{}, tWrite{};
  for (int i = 0; i < kSteps; ++i) {
    // Neighbouring steps share a time stamp, t1 ending the read and starting the parse, so the six
    // intervals cover the round without gaps.
    auto t0 = std::chrono::steady_clock::now();
    const auto wrapper = db->composableWrappers().get(301);
    auto t1 = std::chrono::steady_clock::now();
    Json base = json::parse(wrapper->data);
    auto t2 = std::chrono::steady_clock::now();
    // base is not used again after this, so it can be handed over instead of copied.
    Json merged = deepMerge(std::move(base), Json{{"take_count", i}});
    auto t3 = std::chrono::steady_clock::now();
    const Composable parsed = Composable::fromJson(merged);
    auto t4 = std::chrono::steady_clock::now();
    // Timed by itself because the write step includes a dump as well. The put alone is roughly the
    // difference: a dump of 5 us and a write of 20 us leave about 15 us.
    const std::string text = merged.dump();
    auto t5 = std::chrono::steady_clock::now();
    // Stores the merged record, so the next round reads back this round's take_count and merges
    // into it.
    ComposableStateController::writeToCache(parsed, *db, std::nullopt, &merged, Instant());
    auto t6 = std::chrono::steady_clock::now();
    tRead += t1 - t0, tParse += t2 - t1, tMerge += t3 - t2, tRecord += t4 - t3, tDump += t5 - t4, tWrite += t6 - t5;
  }
  // Mean microseconds per round: a total of 4 ms over 2000 rounds prints as 2.0.
  const auto us = [&](std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count() / kSteps;
  };
  std::printf("per update, us: read %.1f, parse %.1f, merge %.1f, record %.1f, dump %.1f, write (dump and put) %.1f\n",
              us(tRead), us(tParse), us(tMerge), us(tRecord), us(tDump), us(tWrite));

  const double updates = perSecond(kUpdates, updatesTook), parses = perSecond(kParses, parseTook);
  // Every parse adds the same number of top-level keys, so the division is exact. The published
  // count includes changes told during the warm-up.
  std::printf("record bytes: %zu, published: %d, keys: %zu\n", bytes.size(), published, keys / kParses);
  std::printf("partial updates applied: %.0f/s (expected >= 20000/s)\n", updates);
  std::printf("raw parses of the same bytes: %.0f/s\n", parses);
  // Updates per second over parses per second: 24000 against 80000 prints 0.30x. The expected
  // figures are only printed; the exit code is 0 whether or not they are reached.
  std::printf("ratio: %.2fx (expected >= 0.25x)\n", updates / parses);
  return 0;
}
