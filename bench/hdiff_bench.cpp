// Delta throughput, peak memory and size on a generated 256 MB tar pair with small edits.
// The programs run as child processes so that each one's peak memory is its own.
// VORLANE_HDIFF_BENCH_MB overrides the archive size.

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string name;
  std::string data;
};

std::string content(size_t size, uint32_t seed) {
  static const char* const words[] = {"vertex ", "mesh ", "material ", "0.125 ",  "scene ",  "light\n",
                                      "camera ", "node ", "uv ",       "normal ", "-1.5e3 ", "\n"};
  std::mt19937 rng(seed);
  std::string out;
  out.reserve(size + 16);
  if (seed % 3 == 0) {  // packed binary data, as in textures and caches
    while (out.size() < size) {
      const uint32_t v = rng();
      out.append(reinterpret_cast<const char*>(&v), 4);
    }
  } else {
    while (out.size() < size) out += words[rng() % 12];
  }
  out.resize(size);
  return out;
}

void writeTar(const fs::path& path, const std::vector<Entry>& entries) {
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_open_filename(a, path.c_str());
  for (const Entry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_write_header(a, entry);
    archive_write_data(a, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

void generate(uint64_t total, const fs::path& oldTar, const fs::path& newTar);

struct Pair {
  fs::path dir, oldTar, newTar;
  uint64_t newSize = 0;
};

const Pair& pair() {
  static const Pair p = [] {
    const char* mb = std::getenv("VORLANE_HDIFF_BENCH_MB");
    const uint64_t total = (mb ? std::strtoull(mb, nullptr, 10) : 256) << 20;
    Pair r;
    r.dir = fs::temp_directory_path() / ("vorlane-hdiff-bench-" + std::to_string(::getpid()));
    fs::create_directories(r.dir);
    r.oldTar = r.dir / "old.tar";
    r.newTar = r.dir / "new.tar";
    // Generated in a child process: a child's peak memory counts from the moment it is spawned,
    // so this process has to stay small.
    const pid_t child = fork();
    if (child == 0) {
      generate(total, r.oldTar, r.newTar);
      std::_Exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "cannot generate the archives\n");
      std::exit(1);
    }
    r.newSize = fs::file_size(r.newTar);
    return r;
  }();
  return p;
}

void generate(uint64_t total, const fs::path& oldTar, const fs::path& newTar) {
  std::mt19937 rng(42);
  std::vector<Entry> files;
  for (uint64_t size = 0; size < total;) {
    const size_t n = std::min<uint64_t>(total - size, (size_t{64} << 10) << (rng() % 8));
    files.push_back({"scene/part" + std::to_string(files.size()), content(n, static_cast<uint32_t>(files.size()))});
    size += n;
  }
  writeTar(oldTar, files);
  // Small edits: overwritten bytes, a few insertions, a removed and an added file.
  for (int i = 0; i < 40; ++i) {
    Entry& e = files[rng() % files.size()];
    e.data.replace(rng() % (e.data.size() - 16), 16, "edited-by-user!!");
  }
  for (int i = 0; i < 4; ++i) {
    Entry& e = files[rng() % files.size()];
    e.data.insert(rng() % e.data.size(), content(4096, 1000 + i));
  }
  files.erase(files.begin() + static_cast<long>(rng() % files.size()));
  files.push_back({"scene/added", content(100000, 2001)});
  writeTar(newTar, files);
}

struct Run {
  int exitCode = -1;
  double seconds = 0;
  long peakKiB = 0;
};

Run runChild(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Run r;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return r;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peakKiB = usage.ru_maxrss;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

void report(benchmark::State& state, const char* what, const Run& run) {
  const double mb = static_cast<double>(pair().newSize) / (1 << 20);
  state.SetIterationTime(run.seconds);
  state.counters["MB/s"] = mb / run.seconds;
  state.counters["peak_MiB"] = static_cast<double>(run.peakKiB) / 1024;
  std::printf("%s: %.0f MB in %.2f s = %.1f MB/s, peak memory %.0f MiB\n", what, mb, run.seconds, mb / run.seconds,
              static_cast<double>(run.peakKiB) / 1024);
}

void BM_Diff(benchmark::State& state) {
  const Pair& p = pair();
  for (auto _ : state) {
    const Run run = runChild({VORLANE_HDIFFZ_PATH, "-f", "-c-zstd-0", p.oldTar, p.newTar, p.dir / "delta"});
    if (run.exitCode != 0) {
      state.SkipWithError("hdiffz failed");
      return;
    }
    report(state, "diff (with its check)", run);
  }
  const auto deltaSize = fs::file_size(p.dir / "delta");
  state.counters["delta_KiB"] = static_cast<double>(deltaSize) / 1024;
  std::printf("delta: %llu bytes for %llu new bytes\n", static_cast<unsigned long long>(deltaSize),
              static_cast<unsigned long long>(p.newSize));
}

void BM_DiffOnly(benchmark::State& state) {
  const Pair& p = pair();
  for (auto _ : state) {
    const Run run = runChild({VORLANE_HDIFFZ_PATH, "-f", "-d", "-c-zstd-0", p.oldTar, p.newTar, p.dir / "delta-d"});
    if (run.exitCode != 0) {
      state.SkipWithError("hdiffz failed");
      return;
    }
    report(state, "diff (no check)", run);
  }
}

void BM_Patch(benchmark::State& state) {
  const Pair& p = pair();
  if (!fs::exists(p.dir / "delta")) {
    state.SkipWithError("no delta: run the diff benchmark first");
    return;
  }
  for (auto _ : state) {
    const Run run = runChild({VORLANE_HPATCHZ_PATH, "-f", p.oldTar, p.dir / "delta", p.dir / "rebuilt.tar"});
    if (run.exitCode != 0) {
      state.SkipWithError("hpatchz failed");
      return;
    }
    report(state, "patch", run);
  }
}

BENCHMARK(BM_Diff)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffOnly)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Patch)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(pair().dir, ec);
  return 0;
}
