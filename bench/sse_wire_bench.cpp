// The event stream's wire side: 10,000 mixed events in the fake cloud's shapes, as one stream of
// bytes read in 4 KiB reads, framed into blocks and read into envelopes; against a plain JSON parse
// of the same envelopes. Both print their rate in events per second.

#include <benchmark/benchmark.h>

#include <QFile>

#include <string>
#include <vector>

#include "app/data_models/sse/sse_event.h"
#include "app/platform/sse_parser.h"
#include "app/utils/json.h"
#include "bench/support/bench_smoke.h"
#include "tools/fake_cloud/event_samples.h"
#include "tools/fake_cloud/fake_cloud.h"

using vorlane::Json;

namespace {

const int kSseWireEvents = vorlane::bench::fullOrSmoke(10000, 500);

struct SseWireData {
  std::string stream;                  // the framed bytes, a heartbeat every 20 events
  std::vector<std::string> envelopes;  // the same envelopes' texts
};

const SseWireData& sseWireData() {
  static const SseWireData data = [] {
    vorlane::fake_cloud::CloudState state;
    QString error;
    const QString dir = vorlane::fake_cloud::FakeCloud::defaultDataDir();
    state.loadSeed(dir, &error);
    const auto seedList = [&dir](const char* name) {
      QFile file(dir + "/" + name);
      file.open(QIODevice::ReadOnly);
      return Json::parse(file.readAll().toStdString()).get<std::vector<Json>>();
    };
    state.composables = seedList("composables.json");
    state.composableVersions = seedList("composable_versions.json");
    // Full take and render updates carry a record of each, read with its id checked.
    state.takes = seedList("takes.json");
    state.renders = seedList("renders.json");
    const auto& types = vorlane::fake_cloud::recordEventTypes();
    SseWireData out;
    for (int i = 0; i < kSseWireEvents; ++i) {
      const std::string& type = types[static_cast<std::size_t>(i) % types.size()];
      const Json envelope = vorlane::fake_cloud::eventEnvelope(
          type, vorlane::fake_cloud::sampleEventPayload(state, type), std::to_string(i), "");
      out.envelopes.push_back(envelope.dump());
      out.stream += "event: " + type + "\ndata: " + out.envelopes.back() + "\n\n";
      if (i % 20 == 0) out.stream += ":heartbeat\n\n";
    }
    return out;
  }();
  return data;
}

void BM_SseRawJsonParse(benchmark::State& state) {
  const auto& data = sseWireData();
  for (auto _ : state) {
    for (const auto& text : data.envelopes) benchmark::DoNotOptimize(Json::parse(text));
  }
  state.counters["events/s"] =
      benchmark::Counter(double(kSseWireEvents) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SseRawJsonParse)->Unit(benchmark::kMillisecond);

void BM_SseFramedAndRead(benchmark::State& state) {
  const auto& data = sseWireData();
  std::size_t read = 0;
  for (auto _ : state) {
    vorlane::SseParser parser;
    for (std::size_t at = 0; at < data.stream.size(); at += 4096) {
      auto result = parser.feed(std::string_view(data.stream).substr(at, 4096));
      for (const auto& block : result.blocks) {
        if (block.event.empty()) continue;
        benchmark::DoNotOptimize(vorlane::SSEEvent::fromJson(vorlane::json::parse(block.data)));
        ++read;
      }
    }
  }
  if (read != static_cast<std::size_t>(kSseWireEvents) * state.iterations()) state.SkipWithError("events lost");
  state.counters["events/s"] =
      benchmark::Counter(double(kSseWireEvents) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SseFramedAndRead)->Unit(benchmark::kMillisecond);

}  // namespace
