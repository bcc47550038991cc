// The local cache database on a real file: one put per write transaction (the holders' pattern)
// of new and of stored records, reads by id and uid, the take query (also by how many rows it
// gives), and what deriving a take's status kind adds to a put.

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/storage/cache_database/local_cache_database.h"
#include "bench/support/bench_smoke.h"

using namespace vorlane;

namespace {

// The heap as the application's is once it has started: glibc raises its trim threshold when a
// large block is freed (the host's start leaves it at 6.6 MB). A process that never frees one
// hands every freed megabyte of rows back to the system and faults it in again on the next
// query, which the application does not.
[[maybe_unused]] const bool kHeapAsAfterStart = [] {
  void* block = std::malloc(std::size_t{3} << 20);
  benchmark::DoNotOptimize(block);
  std::free(block);
  return true;
}();

// The records a table holds.
const std::int64_t kRecords = bench::fullOrSmoke<std::int64_t>(5000, 200);

struct BenchDatabase {
  QTemporaryDir dir;
  std::unique_ptr<LocalCacheDatabase> db = std::make_unique<LocalCacheDatabase>(dir.path());
};

std::string benchJson(std::int64_t id, const char* statusType) {
  return R"({"id":)" + std::to_string(id) + R"(,"uid":"u)" + std::to_string(id) + R"(","pad":")" +
         std::string(2000, 'p') + R"(","status":{"status_type":")" + statusType + R"("}})";
}

ComposableWrapper benchComposable(std::int64_t id) {
  ComposableWrapper w;
  w.id = id;
  w.uid = "u" + std::to_string(id);
  w.name = "Scene";
  w.data = benchJson(id, "DefaultTakeStatus");
  w.fullUpdatedAt = Instant::fromMicros(id);
  w.fullCacheStoredAt = Instant::fromMicros(id);
  return w;
}

TakeWrapper benchTake(std::int64_t id) {
  TakeWrapper w;
  w.id = id;
  w.uid = "u" + std::to_string(id);
  w.composableId = id % 100;
  w.data = benchJson(id, id % 2 ? "DefaultTakeStatus" : "ProcessingTakeStatus");
  return w;
}

void BM_PutComposableOwnTransaction(benchmark::State& state) {
  BenchDatabase b;
  std::int64_t id = 0;
  for (auto _ : state) {
    const ComposableWrapper w = benchComposable(++id % kRecords);
    b.db->writeTxn([&] { b.db->composableWrappers().put(w); });
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutComposableOwnTransaction);

void BM_PutTakeOwnTransaction(benchmark::State& state) {
  BenchDatabase b;
  std::int64_t id = 0;
  for (auto _ : state) {
    const TakeWrapper w = benchTake(++id % kRecords);
    b.db->writeTxn([&] { b.db->takeWrappers().put(w); });
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutTakeOwnTransaction);

// A holder's partial update: a stored record written again, its indexed fields the same (0) or
// its name changed (1).
void BM_RePutComposableOwnTransaction(benchmark::State& state) {
  BenchDatabase b;
  b.db->writeTxn([&] {
    for (std::int64_t id = 0; id < kRecords; ++id) b.db->composableWrappers().put(benchComposable(id));
  });
  const bool renamed = state.range(0) == 1;
  std::int64_t n = 0;
  for (auto _ : state) {
    ComposableWrapper w = benchComposable(++n % kRecords);
    if (renamed) w.name = "Scene " + std::to_string(n);
    b.db->writeTxn([&] { b.db->composableWrappers().put(w); });
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(renamed ? "name changed" : "same keys");
}
BENCHMARK(BM_RePutComposableOwnTransaction)->Arg(0)->Arg(1);

void BM_GetComposable(benchmark::State& state) {
  BenchDatabase b;
  b.db->writeTxn([&] {
    for (std::int64_t id = 0; id < kRecords; ++id) b.db->composableWrappers().put(benchComposable(id));
  });
  std::int64_t id = 0;
  const bool byUid = state.range(0) == 1;
  for (auto _ : state) {
    ++id;
    auto w = byUid ? b.db->composableWrappers().getByUid("u" + std::to_string(id % kRecords))
                   : b.db->composableWrappers().get(id % kRecords);
    benchmark::DoNotOptimize(w);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(byUid ? "by uid" : "by id");
}
BENCHMARK(BM_GetComposable)->Arg(0)->Arg(1);

void BM_TakeQuery(benchmark::State& state) {
  BenchDatabase b;
  b.db->writeTxn([&] {
    for (std::int64_t id = 0; id < kRecords; ++id) b.db->takeWrappers().put(benchTake(id));
  });
  std::int64_t composable = 0;
  for (auto _ : state) {
    auto takes = findTakes(b.db->takeWrappers(), ++composable % 100, "DefaultTakeStatus");
    benchmark::DoNotOptimize(takes);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TakeQuery);

// The takes of one scene as the rows it gives grow: the scene holds as many takes of another
// status kind, its takes spread among those of 100 other scenes as they would arrive over time.
void BM_TakeQueryRows(benchmark::State& state) {
  const std::int64_t rows = state.range(0);
  const std::int64_t scene = 1000;
  const std::int64_t total = kRecords + 2 * rows;
  const std::int64_t stride = total / (2 * rows);
  BenchDatabase b;
  b.db->writeTxn([&] {
    std::int64_t sceneTakes = 0;
    for (std::int64_t id = 0; id < total; ++id) {
      TakeWrapper w = benchTake(id);
      if (id % stride == 0 && sceneTakes < 2 * rows) {
        w.composableId = scene;
        w.data = benchJson(id, sceneTakes++ % 2 ? "DefaultTakeStatus" : "ProcessingTakeStatus");
      }
      b.db->takeWrappers().put(w);
    }
  });
  std::size_t got = 0;
  for (auto _ : state) {
    auto takes = findTakes(b.db->takeWrappers(), scene, "DefaultTakeStatus");
    got = takes.size();
    benchmark::DoNotOptimize(takes);
  }
  if (got != static_cast<std::size_t>(rows)) state.SkipWithError("the query gave another number of takes");
  state.SetItemsProcessed(state.iterations() * rows);
  // Seconds a row.
  state.counters["per_row"] = benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TakeQueryRows)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
