// A 100-item composable feed page through the normalized cache (write, then read back by its
// request), against nlohmann parsing and printing the same bytes; and the box write of the
// entries that page makes, against a bare SQLite upsert of the same rows (each JSON value
// printed and bound to one prepared statement, in one transaction).
// The goals: the cache within 4x of parse and dump, the box within 2x of the bare insert.

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <map>

#include "app/api/graphql/normalized_cache.h"
#include "app/storage/box_store.h"
#include "gql/composables/get_composable_feed_peek.h"
#include "gql/composables/graphql/request_models/composable_feed_request.h"

using namespace vorlane;

namespace {

// Times one generated feed page on its way through the cache and into storage, each next to a
// plain baseline. The page is built as JSON, printed to bytes and parsed into typed data once, and
// the cache and JSON benchmarks share that result. Writing it through the cache into an in-memory
// map yields the normalized entries, which both storage benchmarks then write as their rows. The
// shared page and entries are built on first use, so any benchmark can run on its own.
constexpr int kItems = 100;

gql::Json feedPageJson() {
  gql::Json items = gql::Json::array();
  for (int i = 0; i < kItems; ++i) {
    // 10 + i % 50 stays within 10 to 59, so the minute has two digits without padding; items 0 and
    // 50 both get 00:10.
    const std::string t = "2026-01-01T00:" + std::to_string(10 + i % 50) + ":00.000Z";
    items.push_back(
        {{"__typename", "ComposablePeek"},
         {"id", 100 + i},
         {"uid", "account-scene-" + std::to_string(i)},
         {"updated_at", t},
         {"nested_updated_at", t},
         {"created_at", t},
         {"name", "Scene " + std::to_string(i + 1)},
         {"current_composable_version_id", 1000 + i},
         {"updating_composable_version_id", nullptr},
         {"reprocessing_composable_version_id", nullptr},
         {"current_composable_version", {{"__typename", "ComposableVersionPeek"}, {"id", 1000 + i}, {"updated_at", t}}},
         {"updating_composable_version", nullptr},
         {"reprocessing_composable_version", nullptr},
         {"asset_tags",
          {{{"__typename", "TagPeek"},
            {"uid", "tag-" + std::to_string(i)},
            {"key", "style"},
            {"weight", 1},
            {"value", "studio"},
            {"featured_collection_uid", nullptr}}}},
         {"reality_bridge", false},
         {"take_count", 30},
         {"completed_take_count", 30},
         {"in_default_collection", true},
         {"in_favourites_collection", false},
         {"thumbnail_download_url", "https://cdn.example/thumbs/" + std::to_string(i) + ".jpg"},
         {"background_hex", "#202020"},
         {"has_audio", false},
         {"has_animations", false},
         {"license_type", "VorlaneOpen"},
         {"owner_uid", "account"},
         {"editing_enabled", true}});
  }
  return gql::Json{{"__typename", "Query"}, {"getComposablesPeekFeed", items}};
}

// Keeps entries in memory, so the cache is timed without disk work. A pointer from get() stays
// valid while other keys are put, because map nodes don't move, but putting the same key changes
// the value behind it and clear() invalidates it.
class MapStore final : public api::CacheStore {
 public:
  const gql::Json* get(const std::string& key) const override {
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
  }
  void put(const std::string& key, gql::Json value) override { entries[key] = std::move(value); }
  std::vector<std::string> keys() const override { return {}; }
  void clear() override { entries.clear(); }
  std::map<std::string, gql::Json> entries;
};

// Members initialise in declaration order, and data reads both bytes and request, so it has to
// stay last.
struct Page {
  std::string bytes = feedPageJson().dump();
  std::shared_ptr<const gql::GGetComposableFeedPeekReq> request = gql::composableFeedPageReq(
      gql::ComposableFeedRequest({.requestId = "scene-feed-global"}), 0, kItems, gql::FetchPolicy::CacheAndNetwork);
  gql::RecordPtr data = api::NormalizedCache::parseData(*request, gql::Json::parse(bytes));
};

const Page& page() {
  static const Page p;
  return p;
}

void BM_NormalizedCacheWriteRead(benchmark::State& state) {
  const Page& p = page();
  // One store serves the whole loop: the first pass fills it, and later passes write to a store
  // that already holds the page.
  auto store = std::make_shared<MapStore>();
  api::NormalizedCache cache(store);
  for (auto _ : state) {
    cache.writeQuery(*p.request, *p.data);
    gql::RecordPtr back = cache.readQuery(*p.request);
    benchmark::DoNotOptimize(back.get());
  }
  state.counters["entries"] = static_cast<double>(store->entries.size());
}
BENCHMARK(BM_NormalizedCacheWriteRead)->Unit(benchmark::kMicrosecond);

void BM_NlohmannParseDump(benchmark::State& state) {
  const Page& p = page();
  for (auto _ : state) {
    std::string out = gql::Json::parse(p.bytes).dump();
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_NlohmannParseDump)->Unit(benchmark::kMicrosecond);

// The entries one write of the page makes, as the box receives them.
const std::map<std::string, gql::Json>& pageEntries() {
  static const std::map<std::string, gql::Json> entries = [] {
    auto store = std::make_shared<MapStore>();
    // The cache is a temporary that ends with this statement; the entries outlive it because store
    // is also held here.
    api::NormalizedCache(store).writeQuery(*page().request, *page().data);
    return store->entries;
  }();
  return entries;
}

void BM_BoxWrite(benchmark::State& state) {
  QTemporaryDir dir;
  // Declared after dir so that it is destroyed first, before the directory is removed.
  BoxStore box(dir.path(), "graphql");
  for (auto _ : state) {
    // The cache hands the box values it made for it: copies made outside the clock.
    state.PauseTiming();
    std::map<std::string, gql::Json> entries = pageEntries();
    state.ResumeTiming();
    for (auto& [key, value] : entries) box.put(key, std::move(value));
    box.flush();
  }
  state.counters["rows"] = static_cast<double>(pageEntries().size());
}
BENCHMARK(BM_BoxWrite)->Unit(benchmark::kMicrosecond);

void BM_BareSqliteUpsert(benchmark::State& state) {
  QTemporaryDir dir;
  SQLite::Database db(dir.filePath("bare.sqlite").toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("PRAGMA journal_mode=WAL");
  // In WAL mode NORMAL leaves syncing to checkpoints, so a commit does not normally wait for a
  // sync of its own.
  db.exec("PRAGMA synchronous=NORMAL");
  db.exec("CREATE TABLE box (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
  // Prepared once, outside the clock. The first pass inserts each key; later passes hit the
  // conflict and update the value, since the table is kept between passes.
  SQLite::Statement upsert(
      db, "INSERT INTO box (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  for (auto _ : state) {
    SQLite::Transaction tx(db);
    for (const auto& [key, value] : pageEntries()) {
      upsert.bind(1, key);
      // bind() copies a std::string, so the temporary from dump() may end with this statement.
      upsert.bind(2, value.dump());
      upsert.exec();
      // A statement that has run must be reset before new values can be bound to it.
      upsert.reset();
    }
    tx.commit();
  }
  state.counters["rows"] = static_cast<double>(pageEntries().size());
}
BENCHMARK(BM_BareSqliteUpsert)->Unit(benchmark::kMicrosecond);

}  // namespace
