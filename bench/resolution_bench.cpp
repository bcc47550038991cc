// A standard scene's graph of 500 nodes (asset nodes of each kind and composable nodes): text to
// record against a raw parse of the same text, record to text against a dump of the parsed JSON,
// and == and hash.

#include <benchmark/benchmark.h>

#include <string>

#include "app/data_models/composables/resolution.h"
#include "app/utils/json.h"

using namespace vorlane;

namespace {

// Each value depends only on the index, so every benchmark here works on identical text.
std::string graphText() {
  static const char* kinds[] = {"GltfResolutionNode", "UsdzResolutionNode", "BlenderResolutionNode"};
  Json nodes = Json::array();
  for (int i = 0; i < 500; ++i) {
    const std::string n = std::to_string(i);
    // Fields that both sorts of node share; the branches below add the rest and the node_type.
    Json node{{"uid", "asset-" + n},     {"tree_identifier", "root/" + n},       {"content_version", i % 7},
              {"name", "Node " + n},     {"translation", {i * 0.5, 1.0, -2.25}}, {"rotation", {0.0, 0.0, 0.0, 1.0}},
              {"scale", {1.0, 1.0, 1.0}}};
    // Indices 9, 19 and so on to 499 become composables: 50 of them, against 450 asset nodes.
    if (i % 10 == 9) {
      // Children are positions in the nodes array. Node 9 points to 8 and 7, which are asset
      // nodes, so composables never nest.
      node["children"] = {i - 1, i - 2};
      node["node_type"] = "ComposableResolutionNode";
    } else {
      // Merges the asset fields into the shared ones. The kind rotates with the index: node 0 is
      // glTF, 1 is USDZ, 2 is Blender, and 3 is glTF again.
      node.update(Json{{"src_checksum", "1B2M2Y8AsgTpgAmY7PhCfg=="},
                       {"src_download_url", "https://cdn.example/src" + n + ".glb?Expires=1&Signature=abc"},
                       {"src_download_expire", "2024-03-01T10:00:00.000Z"},
                       {"proxy_checksum", "1B2M2Y8AsgTpgAmY7PhCfg=="},
                       {"proxy_download_url", "https://cdn.example/proxy" + n + ".glb?Expires=1&Signature=abc"},
                       {"proxy_download_expire", "2024-03-01T11:00:00.000Z"},
                       {"animations", Json::array({Json{{"key", "idle"}, {"frame_count", 48}}})},
                       {"animation_labels", Json::array({Json{{"key", "idle"}, {"label", "Idle"}}})},
                       {"selected_animation_key", "idle"},
                       {"asset_performance_stats",
                        {{"ram_usage_MiB", 12.5}, {"vram_usage_MiB", 4.0}, {"total_render_time_s", 0.75}}},
                       {"node_type", kinds[i % 3]}});
    }
    nodes.push_back(std::move(node));
  }
  // The scene's roots are one asset node, 0, and the first two composables, 9 and 19.
  return Json{{"scene", {0, 9, 19}}, {"nodes", std::move(nodes)}}.dump();
}

void ResolutionRawParse(benchmark::State& state) {
  const std::string text = graphText();
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
  // Total bytes read over all iterations, from which the library reports throughput. The record
  // benchmark below uses the same formula on the same text.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ResolutionRawParse);

void ResolutionTextToRecord(benchmark::State& state) {
  const std::string text = graphText();
  // The parse is inside the timed expression, so the extra time over ResolutionRawParse is the
  // cost of fromJson.
  for (auto _ : state) benchmark::DoNotOptimize(Resolution::fromJson(Json::parse(text)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ResolutionTextToRecord);

void ResolutionRawDump(benchmark::State& state) {
  // Parsed once before the loop, which leaves only the dump in the time.
  const Json json = Json::parse(graphText());
  for (auto _ : state) benchmark::DoNotOptimize(json.dump());
}
BENCHMARK(ResolutionRawDump);

void ResolutionRecordToText(benchmark::State& state) {
  const Resolution r = Resolution::fromJson(Json::parse(graphText()));
  // The JSON tree is rebuilt from the record in each iteration, so the gap to ResolutionRawDump is
  // the cost of toJson.
  for (auto _ : state) benchmark::DoNotOptimize(r.toJson().dump());
}
BENCHMARK(ResolutionRecordToText);

void ResolutionEquality(benchmark::State& state) {
  const Resolution a = Resolution::fromJson(Json::parse(graphText()));
  // Both sides have equal content, so no difference can end the comparison early.
  const Resolution b = a;
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(ResolutionEquality);

void ResolutionHash(benchmark::State& state) {
  // Building the record stays outside the loop; only the hash call is timed.
  const Resolution r = Resolution::fromJson(Json::parse(graphText()));
  for (auto _ : state) benchmark::DoNotOptimize(r.hash());
}
BENCHMARK(ResolutionHash);

}  // namespace
