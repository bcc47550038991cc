// Live partial updates: merging a delta into a large cached record and turning the result back
// into text and a parsed value, as a per-record holder does; and reading a 1 MB document.

#include <benchmark/benchmark.h>

#include <string>

#include "app/utils/deep_merge.h"
#include "app/utils/json.h"

using vorlane::Json;

namespace {

// A render-like record with many artifacts, each a small object.
Json largeRecord(int artifacts) {
  Json record = {{"uid", "r-4f1c"},
                 {"composable_uid", "c-77"},
                 {"status", {{"status_type", "processing"}, {"progress", 0.25}}},
                 {"updated_at", "2024-05-01T10:20:30.123456Z"}};
  Json list = Json::array();
  for (int i = 0; i < artifacts; ++i) {
    list.push_back({{"uid", "a-" + std::to_string(i)},
                    {"file_type", "mp4"},
                    {"checksum", "kAFQmDzST7DWlj99KOF/cg=="},
                    {"url", "https://d1.cdn.example.net/renders/" + std::to_string(i) + ".mp4?Signature=abcdef"},
                    {"url_expires_at", "2024-05-01T11:20:30Z"},
                    {"size", 123456789 + i},
                    {"resolution", {{"x", 1920}, {"y", 1080}}},
                    {"tags", {"a", "b", "c"}}});
  }
  record["artifacts"] = list;
  return record;
}

const Json kDelta = Json::parse(
    R"({"status":{"status_type":"completed","progress":1.0},"updated_at":"2024-05-01T10:21:00.000000Z","extra":{"k":1}})");

void BM_DeepMergeCopy(benchmark::State& state) {
  const Json base = largeRecord(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vorlane::deepMerge(base, kDelta));
}
BENCHMARK(BM_DeepMergeCopy)->Arg(100)->Arg(1000);

void BM_DeepMergeInPlace(benchmark::State& state) {
  Json base = largeRecord(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    vorlane::deepMergeInto(base, kDelta);
    benchmark::DoNotOptimize(base);
  }
}
BENCHMARK(BM_DeepMergeInPlace)->Arg(100)->Arg(1000);

// Merge, write the result as the cache stores it, and read it back.
void BM_DeepMergeAndReparse(benchmark::State& state) {
  const Json base = largeRecord(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const Json merged = vorlane::deepMerge(base, kDelta);
    const std::string text = merged.dump();
    benchmark::DoNotOptimize(vorlane::json::parse(text));
  }
}
BENCHMARK(BM_DeepMergeAndReparse)->Arg(100)->Arg(1000);

void BM_ParseOneMegabyte(benchmark::State& state) {
  std::string text;
  int artifacts = 1000;
  do {
    text = largeRecord(artifacts).dump();
    artifacts += 500;
  } while (text.size() < (1u << 20));
  for (auto _ : state) benchmark::DoNotOptimize(vorlane::json::parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["document_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseOneMegabyte);

}  // namespace

BENCHMARK_MAIN();
