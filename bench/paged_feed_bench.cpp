// A paged feed published through its list model: 50 pages of 64 rows from a scripted repository
// (page 0 from the cache, then replaced by the network's rows), against appending the same rows
// to a plain vector. Reports the time per page and the model's signals: one insert per page, one
// in-place change for page 0, no resets.

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include "app/ui/common/feeds/feed_list_model.h"
#include "tests/support/feed_fixture.h"

using namespace vorlane;
using namespace vorlane::fakes;
using namespace std::chrono_literals;

namespace {

// With kLimit, fixes the load for both benchmarks: 50 pages of 64 rows make 3,200 rows.
constexpr int kPages = 50;
constexpr int kLimit = 64;

using BenchFeedModel = FeedListModel<state::FamilyMember<TestFeed, std::string>>;

void BM_FeedThroughModel(benchmark::State& state) {
  // Declared outside the loop, so the counts add up over the runs and outlive every model whose
  // signals write to them.
  double inserts = 0, changes = 0, resets = 0, removals = 0;
  for (auto _ : state) {
    // Building and seeding the fixture, creating the model and connecting the counters stay out of
    // the time.
    state.PauseTiming();
    FeedFixture f;
    f.repo->server = feedItems(0, kPages * kLimit);
    f.repo->cache[0] = feedItems(0, kLimit);
    BenchFeedModel model(
        f.container, testFeedFamily("feed"), kLimit, {{Qt::UserRole, "rowId"}},
        [](const TestFeedNotifier::Row& row, int, int) { return QVariant(QString::fromStdString(row.result.id)); });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&inserts] { ++inserts; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&removals] { ++removals; });
    state.ResumeTiming();
    for (int page = 0; page < kPages; ++page) {
      // Reporting the third row from the end as built is what asks for more: with 64 rows loaded
      // that is row 61. Page 0 skips it, since an empty model would give row -3.
      if (page > 0) model.rowBuilt(model.rowCount() - 3);
      QCoreApplication::processEvents();
      f.advance(1s);
    }
    state.PauseTiming();
    // A run that loaded fewer than 3,200 rows did less work, so its time is rejected. The check
    // itself is not timed.
    if (model.rowCount() != kPages * kLimit) state.SkipWithError("rows missing");
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  // The rate is pages per second, and inverting it gives seconds per page: 10 runs in 1 s are 500
  // pages, so 2 ms each.
  state.counters["time/page"] =
      benchmark::Counter(runs * kPages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Dividing by the runs gives signals per full load of 50 pages, not per page.
  state.counters["inserts"] = inserts / runs;
  state.counters["changes"] = changes / runs;
  state.counters["resets"] = resets / runs;
  state.counters["removals"] = removals / runs;
}
BENCHMARK(BM_FeedThroughModel)->Unit(benchmark::kMillisecond);

void BM_PlainVectorAppend(benchmark::State& state) {
  // The source rows are made once before the loop, so only filling the vector is timed.
  const auto rows = feedItems(0, kPages * kLimit);
  for (auto _ : state) {
    std::vector<TestFeedNotifier::Row> out;
    for (int page = 0; page < kPages; ++page) {
      // One request per page, put into each of its rows: page 2 starts at offset 128 and covers
      // rows 128 to 191.
      FeedOperationRequest<FeedVars> op{feedPageRequestId("feed", page * kLimit, kLimit),
                                        FeedVars{"feed", page * kLimit, kLimit}, page * kLimit, kLimit,
                                        gql::FetchPolicy::NetworkOnly};
      for (int i = 0; i < kLimit; ++i)
        out.push_back({rows[static_cast<std::size_t>(page * kLimit + i)], DataSource::Link, op});
    }
    benchmark::DoNotOptimize(out.data());
  }
  const double runs = static_cast<double>(state.iterations());
  // The same formula as for the model, so the two times per page compare directly.
  state.counters["time/page"] =
      benchmark::Counter(runs * kPages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainVectorAppend)->Unit(benchmark::kMillisecond);

}  // namespace
