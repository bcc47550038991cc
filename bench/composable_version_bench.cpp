// A standard scene's version with a graph of 500 nodes, an AR sky and a splat: text to record
// against a raw parse of the same text, record to text against a dump of the parsed JSON, and ==
// and hash. After the table it prints the raw-to-record ratios (reading aims at 0.4x of the raw
// parse or better).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/data_models/composables/composable_version.h"
#include "app/utils/json.h"

using namespace vorlane;

namespace {

// Builds one large scene version as JSON and times parsing, record building, writing, comparing,
// hashing and a render estimate on it. versionGraphNodes supplies the node list that versionText
// embeds, and each benchmark prepares its input before its loop, so only the loop body is timed.
// main runs them through VersionRatioReporter, which keeps a CPU time under each benchmark's name,
// and then divides pairs of those times. The names main looks up must therefore match the
// registered functions.
Json versionGraphNodes() {
  static const char* kinds[] = {"GltfResolutionNode", "UsdzResolutionNode", "BlenderResolutionNode"};
  // The root takes position 0 and the loop adds 1 to 499, which makes 500 entries in which node i
  // sits at index i.
  Json nodes = Json::array({Json{{"node_type", "virtualRoot"}}});
  for (int i = 1; i < 500; ++i) {
    const std::string n = std::to_string(i);
    Json node{{"uid", "asset-" + n},     {"tree_identifier", "root/" + n},       {"content_version", i % 7},
              {"name", "Node " + n},     {"translation", {i * 0.5, 1.0, -2.25}}, {"rotation", {0.0, 0.0, 0.0, 1.0}},
              {"scale", {1.0, 1.0, 1.0}}};
    // Picks 9, 19, up to 499: 50 nodes with children, against 449 with files. Node 9 gets children
    // 8 and 7. No child's number ends in 9, so these groups never nest.
    if (i % 10 == 9) {
      node["children"] = {i - 1, i - 2};
      node["node_type"] = "ComposableResolutionNode";
    } else {
      // update adds to the members set above, leaving uid, name and the transforms in place. The
      // kinds rotate with i % 3, so node 1 is a UsdzResolutionNode and node 3 a
      // GltfResolutionNode.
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
  return nodes;
}

// Nothing in the input varies, so every call returns the same text and the benchmarks can be
// compared with one another.
std::string versionText() {
  const Json artifact{{"artifact_type", "hdr_asset"},
                      {"created_at", "2024-05-01T12:00:00.000Z"},
                      {"download_url", "https://cdn.example/sky.hdr?Signature=h"},
                      {"download_expire", "2024-05-02T12:00:00.000Z"},
                      {"checksum", "1B2M2Y8AsgTpgAmY7PhCfg=="}};
  // The numbers agree with the node list: in scene, 0 is the root's position and 9 and 19 are the
  // first two nodes with children, while the override's root/3 is node 3's tree_identifier.
  const Json version{
      {"id", 101},
      {"uid", "cv-standard-1"},
      {"name", "Living room"},
      {"content_version", 4},
      {"status", {{"status_type", "BuildingComposableVersionStatus"}, {"stage", "TestingComposableBuildingStage"}}},
      {"created_at", "2024-05-01T12:00:00.000Z"},
      {"updated_at", "2024-05-01T12:30:00.250Z"},
      {"ar_sky",
       {{"uid", "sky-1"},
        {"status", {{"__typename", "defaultStatus"}}},
        {"artifacts", Json::array({artifact, artifact})},
        {"ar_sky_capture_config",
         {{"device_exposure_config", {{"duration", 0.01}, {"iso", 100.0}}},
          {"initial_forward_vector", {0.0, 0.0, -1.0}},
          {"initial_position_vector", {0.0, 1.5, 0.0}}}}}},
      {"splat", {{"uid", "splat-1"}, {"status", {{"status_type", "QueuedSplatStatus"}}}}},
      {"test_render_id", 12},
      {"composable_type",
       {{"composable_type_key", "SceneComposableType"},
        {"scene_type",
         {{"scene_type_key", "StandardComposableSceneType"},
          {"value_overrides", {{"hdri_intensity", 1.5}, {"sun_enabled", true}}},
          {"resolution", {{"scene", {0, 9, 19}}, {"nodes", versionGraphNodes()}}},
          {"overrides", Json::array({Json{{"override_type", "RemoveComposableOverride"}, {"path", "root/3"}}})}}}}},
      {"composable_id", 42},
      {"builder_version", "2.14.0"},
      {"owner", {{"id", 5}, {"uid", "u-5"}, {"username", "ada"}}},
      {"updated_from", "DesktopAppPlatformType"}};
  return version.dump();
}

// The baseline for reading. DoNotOptimize keeps the compiler from discarding a parse whose result
// nobody uses.
void VersionRawParse(benchmark::State& state) {
  const std::string text = versionText();
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
  // Takes the total over all iterations, from which the library works out bytes per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(VersionRawParse);

// The parse is inside the loop too, so this time holds the baseline's work plus the building of
// the record. If the parse takes 2 ms and the whole 5 ms, the ratio printed is 2 / 5 = 0.40x.
void VersionTextToRecord(benchmark::State& state) {
  const std::string text = versionText();
  for (auto _ : state) benchmark::DoNotOptimize(ComposableVersion::fromJson(Json::parse(text)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(VersionTextToRecord);

void VersionRawDump(benchmark::State& state) {
  const Json json = Json::parse(versionText());
  for (auto _ : state) benchmark::DoNotOptimize(json.dump());
}
BENCHMARK(VersionRawDump);

// Both halves are timed, building the JSON tree from the record and dumping it, whereas
// VersionRawDump starts from a finished tree.
void VersionRecordToText(benchmark::State& state) {
  const ComposableVersion v = ComposableVersion::fromJson(Json::parse(versionText()));
  for (auto _ : state) benchmark::DoNotOptimize(v.toJson().dump());
}
BENCHMARK(VersionRecordToText);

// b is a copy of a, so the comparison meets no differing member at which it could stop early.
void VersionEquality(benchmark::State& state) {
  const ComposableVersion a = ComposableVersion::fromJson(Json::parse(versionText()));
  const ComposableVersion b = a;
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(VersionEquality);

void VersionHash(benchmark::State& state) {
  const ComposableVersion v = ComposableVersion::fromJson(Json::parse(versionText()));
  for (auto _ : state) benchmark::DoNotOptimize(v.hash());
}
BENCHMARK(VersionHash);

// The format and resolution arguments are made anew inside the loop, so their construction counts
// towards the time; the config is filled once outside it. This result appears in the table but in
// no ratio.
void VersionRenderEstimate(benchmark::State& state) {
  const ComposableVersion v = ComposableVersion::fromJson(Json::parse(versionText()));
  RenderTokenEstimateConfig config;
  config.slope = 1.0;
  config.perToken = 10.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(v.renderTokenEstimate(240, RendererFrameFileFormat::png(), false, config,
                                                   RendererResolutionKey::renderResolution1080()));
  }
}
BENCHMARK(VersionRenderEstimate);

// Keeps each run's CPU time per iteration (steadier than wall time on a shared core) for the
// ratios printed after the table.
class VersionRatioReporter : public benchmark::ConsoleReporter {
 public:
  // The library calls this with finished runs as they come in. The run type test leaves out
  // aggregates such as mean and median, which appear when repetitions are asked for, and the
  // iteration test leaves out runs that measured nothing. A later run of the same name replaces
  // the earlier value. The call to the base class is what still prints the table.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        seconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Values are in the run's own time unit, nanoseconds by default, and not scaled further. The
  // ratios hold because both sides of a pair use the same unit, so giving just one of them another
  // Unit would skew its ratio.
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own flags out of the arguments, so it has to run before the benchmarks for
  // a filter or repetition count to apply.
  benchmark::Initialize(&argc, argv);
  VersionRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Divides raw time by record time, which gives relative speed: below 1 means the record path is
  // slower. Both names are checked first because a filter may have left one out, and operator[]
  // would then insert a zero and print a meaningless ratio.
  const auto ratio = [&](const char* raw, const char* record, const char* what) {
    if (reporter.seconds.count(raw) && reporter.seconds.count(record)) {
      std::printf("%s %.2fx the speed of the raw JSON\n", what, reporter.seconds[raw] / reporter.seconds[record]);
    }
  };
  ratio("VersionRawParse", "VersionTextToRecord", "text to record, against a raw parse:");
  ratio("VersionRawDump", "VersionRecordToText", "record to text, against a raw dump: ");
  return 0;
}
