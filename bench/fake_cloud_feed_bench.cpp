// The fake cloud's scene feed read page by page, newest first, as the scenes list reads it: a
// page of 64 of a feed of 1,000 scenes and of one of 100,000, and their ratio. A page that costs
// its own items only keeps the ratio small (what is left is reaching items spread over a heap a
// hundred times larger); one that copies the whole feed makes it about a hundred.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "bench/support/bench_smoke.h"
#include "tools/fake_cloud/scene_feed_service.h"

namespace {

using vorlane::fake_cloud::AuthUser;
using vorlane::fake_cloud::CloudState;
using vorlane::fake_cloud::Json;
using vorlane::fake_cloud::SceneFeed;

// Seconds per page over the feed's pages in turn, after the first page has been read once.
double secondsPerPage(int scenes, int pages) {
  CloudState state;
  state.accountFirebaseUid = "bench-account";
  vorlane::fake_cloud::sceneFeedControl(state, QStringLiteral("scenes/seed"),
                                        Json{{"count", scenes}, {"account", "bench-account"}});
  AuthUser user;
  user.localId = "bench-account";
  SceneFeed feed;
  const Json filter = {{"ordering", "descending"}, {"status_types", {"PrivateComposableStatus"}}};
  benchmark::DoNotOptimize(feed.answer(state, Json{{"skip", 0}, {"limit", 64}, {"feed_filter_in", filter}}, user));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < pages; ++i) {
    const int skip = (i * 64) % std::max(scenes, 64);
    benchmark::DoNotOptimize(feed.answer(state, Json{{"skip", skip}, {"limit", 64}, {"feed_filter_in", filter}}, user));
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / pages;
}

void BM_ScenePagesLargeOverSmall(benchmark::State& state) {
  const int large = vorlane::bench::fullOrSmoke(100000, 2000);
  const int pages = vorlane::bench::fullOrSmoke(200, 5);
  double small = 0, big = 0;
  for (auto _ : state) {
    small = secondsPerPage(1000, pages);
    big = secondsPerPage(large, pages);
  }
  state.counters["page_ms_1000"] = small * 1000;
  state.counters["page_ms_large"] = big * 1000;
  state.counters["large_over_small"] = big / small;
}
BENCHMARK(BM_ScenePagesLargeOverSmall)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
