// Cards turn their feed item into the app's summary on every build: a 64-item feed page read
// into the API records, against the same page read and each item converted; and a composable
// read from text and written back, against a raw parse and dump of the same text.

#include <benchmark/benchmark.h>

#include <string>

#include "app/data_models/composables/composable.h"
#include "app/data_models/composables/composable_peek.h"
#include "app/utils/json.h"
#include "gql/composables/get_composable_feed_peek.h"

using namespace vorlane;

namespace {

// Builds the response in memory as parsed Json, not text, so the two feed benchmarks that share it
// time no parsing. Every value is fixed or derived from the index, so each call gives the same
// page.
Json feedPage() {
  Json items = Json::array();
  for (int i = 0; i < 64; ++i) {
    const std::string n = std::to_string(i);
    // One object fills both the current and the updating version below, so each item makes the
    // reader go through two nested versions. Its id has to match current_composable_version_id:
    // item 5 has id 105 and version 1005 in both places.
    const Json version{
        {"__typename", "ComposableVersionPeek"}, {"id", 1000 + i}, {"updated_at", "2024-05-01T12:00:00.123Z"}};
    items.push_back(
        {{"__typename", "ComposablePeek"},
         {"id", 100 + i},
         {"uid", "c-" + n},
         {"updated_at", "2024-05-01T12:00:00.123Z"},
         {"nested_updated_at", "2024-05-01T12:00:00Z"},
         {"created_at", "2024-04-01T09:00:00Z"},
         {"name", "Scene " + n},
         {"current_composable_version_id", 1000 + i},
         {"current_composable_version", version},
         {"updating_composable_version", version},
         {"asset_tags", Json::array({Json{{"uid", "t" + n}, {"key", "style"}, {"weight", 2}, {"value", "retro"}}})},
         {"reality_bridge", false},
         {"take_count", 4},
         {"completed_take_count", 3},
         {"in_default_collection", true},
         {"in_favourites_collection", false},
         {"thumbnail_download_url", "https://cdn.example/t" + n + ".png?Signature=s"},
         {"background_hex", "#202020"},
         {"has_audio", false},
         {"has_animations", true},
         {"license_type", "CC0"},
         {"owner_uid", "u-1"},
         {"editing_enabled", true}});
  }
  // The items sit under the name of the query's field, the level at which the record's fromJson
  // takes the page.
  return Json{{"getComposablesPeekFeed", items}};
}

// Returns text, unlike feedPage, because both benchmarks that use it parse inside the timed loop.
std::string composableText() {
  Json tags = Json::array();
  // Eight tags with weights 0 to 7 give the text a repeated nested part.
  for (int i = 0; i < 8; ++i)
    tags.push_back({{"uid", "t" + std::to_string(i)}, {"key", "k"}, {"value", "v"}, {"weight", i}});
  return Json{{"id", 42},
              {"uid", "c-uid"},
              {"name", "Lamp"},
              {"description", "A lamp"},
              {"status", {{"status_type", "PublishedComposableStatus"}, {"license", {{"license_type", "CC0"}}}}},
              {"created_at", "2024-05-01T12:00:00Z"},
              {"updated_at", "2024-05-02T08:30:00.250Z"},
              {"owner", {{"id", 7}, {"uid", "u-7"}, {"name", "Ada"}, {"username", "ada"}}},
              {"current_composable_version_id", 100},
              {"extras", {{"reality_bridge", true}}},
              {"tags", tags},
              {"in_default_collection", true},
              {"in_favourites_collection", false},
              {"collections", Json::array()},
              {"take_count", 3},
              {"completed_take_count", 2},
              {"asset_render_count", 0},
              {"editing_enabled", true}}
      .dump();
}

// One iteration reads the whole page, so the reported time is for 64 items, not one.
void feedPageRecordsOnly(benchmark::State& state) {
  const Json page = feedPage();
  for (auto _ : state) benchmark::DoNotOptimize(gql::GGetComposableFeedPeekData::fromJson(page));
}
BENCHMARK(feedPageRecordsOnly);

void feedPageIntoSummaries(benchmark::State& state) {
  const Json page = feedPage();
  for (auto _ : state) {
    // The records are read again in each iteration, so this time less that of feedPageRecordsOnly,
    // divided by 64, is about the cost of one conversion. The loop dereferences data unchecked, so
    // feedPage must stay a page that fromJson accepts.
    const auto data = gql::GGetComposableFeedPeekData::fromJson(page);
    for (const auto& item : data->getComposablesPeekFeed()) benchmark::DoNotOptimize(ComposablePeek::fromGql(item));
  }
}
BENCHMARK(feedPageIntoSummaries);

// The floor for composableReadAndWrite: the same parse and dump with no Composable between them.
void composableRawParseAndDump(benchmark::State& state) {
  const std::string text = composableText();
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text).dump());
}
BENCHMARK(composableRawParseAndDump);

void composableReadAndWrite(benchmark::State& state) {
  const std::string text = composableText();
  // Parsing stays inside the loop as in the raw benchmark, so the gap between the two comes from
  // fromJson, toJson and any difference in the Json that is dumped.
  for (auto _ : state) benchmark::DoNotOptimize(Composable::fromJson(Json::parse(text)).toJson().dump());
}
BENCHMARK(composableReadAndWrite);

}  // namespace
