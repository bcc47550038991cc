// The disk work of a take download against the standard tools: the checksum of a dependency file
// (getBase64Checksum, on the UI loop's worker) against `md5sum`, with the longest stall of the UI
// loop while it runs; the start's check of a whole dependency folder (many small files, and fewer
// large ones) against `md5sum` over the same files; and unpacking a depth archive of EXR frames
// (about 300 MB) against `bsdtar -x`, each in a child process so that each peak memory is its own.
//
// Sizes: VORLANE_TAKE_MD5_BENCH_MB (default 1024), VORLANE_TAKE_UNZIP_BENCH_MB (default 300).
// --runs=N (default 3) runs each N times, turn about; the medians are shown.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/state/storage/file_cleanup_controller.h"
#include "app/state/takes/take_download_files.h"
#include "app/utils/path_helpers.h"
#include "bench/support/bench_smoke.h"

extern char** environ;

namespace {

int takeBenchRuns = 3;
std::string takeBenchSelf;

std::uint64_t takeBenchEnvMb(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v ? std::strtoull(v, nullptr, 10) : fallback;
}

double takeBenchMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct TakeChildRun {
  double seconds = 0;
  long peakKb = 0;
  int status = -1;
};

// The peak resident memory of a running process, in KiB; 0 once it is gone. The kernel keeps the
// parent's peak across a spawn, so the child's own is read while it runs.
long takeBenchHighWaterKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

TakeChildRun takeBenchSpawn(const std::vector<std::string>& args, bool quiet = false) {
  std::vector<char*> argv;
  for (const std::string& s : args) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  TakeChildRun run;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    // Sampled until it ends; a zombie has no memory, so the last live sample is its peak.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      run.peakKb = std::max(run.peakKb, takeBenchHighWaterKb(pid));
      ::usleep(2000);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = status;
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

void takeBenchWriteFile(const std::string& path, std::uint64_t bytes) {
  std::mt19937_64 rng(11);
  std::vector<std::uint64_t> block(1 << 17);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  for (std::uint64_t done = 0; done < bytes;) {
    for (auto& w : block) w = rng();
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes - done, block.size() * 8));
    std::fwrite(block.data(), 1, n, f);
    done += n;
  }
  std::fclose(f);
}

// A frame of half floats as a depth pass has them: smooth values with sensor noise, so that it
// compresses about as much as real depth does.
std::string takeBenchExrFrame(std::size_t bytes, int frame, std::mt19937& rng) {
  std::string data = "v/1\x01";
  data.resize(bytes);
  for (std::size_t j = 4; j + 1 < data.size(); j += 2) {
    const unsigned v =
        0x3c00u + static_cast<unsigned>((j / 64 + static_cast<std::size_t>(frame)) % 512) + (rng() & 0x0f);
    data[j] = static_cast<char>(v & 0xff);
    data[j + 1] = static_cast<char>(v >> 8);
  }
  return data;
}

void takeBenchWriteDepthZip(const std::string& path, std::uint64_t bytes) {
  constexpr std::size_t kFrameBytes = 2'000'000;
  const int frames = static_cast<int>(std::max<std::uint64_t>(1, bytes / kFrameBytes));
  std::mt19937 rng(5);
  struct archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_add_filter_none(a);
  archive_write_open_filename(a, path.c_str());
  for (int i = 0; i < frames; ++i) {
    const std::string data = takeBenchExrFrame(kFrameBytes, i, rng);
    archive_entry* e = archive_entry_new();
    const std::string name = "depth/" + std::to_string(100000 + i) + ".exr";
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
    archive_write_header(a, e);
    archive_write_data(a, data.data(), data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
}

// The longest gap between the ticks of a 1 ms timer on the loop while it lives.
class TakeBenchStallMeter {
 public:
  TakeBenchStallMeter() {
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(1);
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
    clock_.start();
    tick_.start();
  }
  double seconds() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }
  double longestMs() const { return static_cast<double>(longest_) / 1e6; }

 private:
  QElapsedTimer clock_;
  QTimer tick_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

QCoro::Task<> takeBenchChecksum(QString path, QString* out) {
  *out = co_await vorlane::getBase64Checksum(std::move(path));
}

void BM_DependencyMd5(benchmark::State& state) {
  const std::uint64_t mb = takeBenchEnvMb("VORLANE_TAKE_MD5_BENCH_MB", 1024);
  QTemporaryDir dir;
  const std::string file = dir.filePath("dep.bin").toStdString();
  takeBenchWriteFile(file, mb * 1000000);
  // Both sides read from the page cache.
  takeBenchSpawn({"cat", file}, true);
  for (auto _ : state) {
    std::vector<double> ours, theirs, stalls;
    bool ok = true;
    for (int i = 0; i < takeBenchRuns; ++i) {
      QString checksum;
      {
        const TakeBenchStallMeter meter;
        QCoro::waitFor(takeBenchChecksum(QString::fromStdString(file), &checksum));
        ours.push_back(meter.seconds());
        stalls.push_back(meter.longestMs());
      }
      ok = ok && checksum.size() == 24;
      const TakeChildRun b = takeBenchSpawn({"md5sum", file}, true);
      ok = ok && b.status == 0;
      theirs.push_back(b.seconds);
    }
    state.SetIterationTime(takeBenchMedian(ours));
    state.counters["ours_s"] = takeBenchMedian(ours);
    state.counters["md5sum_s"] = takeBenchMedian(theirs);
    state.counters["speed_vs_md5sum"] = takeBenchMedian(theirs) / takeBenchMedian(ours);
    state.counters["max_loop_stall_ms"] = *std::max_element(stalls.begin(), stalls.end());
    state.counters["file_MB"] = static_cast<double>(mb);
    if (!ok) state.SkipWithError("a checksum failed");
  }
}

// A dependency folder of `files` good files of `bytes` each, named by their MD5, written a day ago.
std::vector<std::string> takeBenchWriteDepsFolder(const QString& folder, int files, std::size_t bytes) {
  std::mt19937_64 rng(17);
  std::vector<std::string> paths;
  QByteArray content(static_cast<qsizetype>(bytes), Qt::Uninitialized);
  const auto dayAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  for (int i = 0; i < files; ++i) {
    for (qsizetype j = 0; j + 8 <= content.size(); j += 8) {
      const std::uint64_t w = rng();
      std::memcpy(content.data() + j, &w, 8);
    }
    const QString hex = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
    const std::string path = QDir(folder).filePath(hex + "[Vorlane].glb").toStdString();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(content.constData(), 1, bytes, f);
    std::fclose(f);
    std::filesystem::last_write_time(path, dayAgo);
    paths.push_back(path);
  }
  return paths;
}

QCoro::Task<> takeBenchCheckFolder(QString folder, vorlane::IntegrityCheckReport* out) {
  *out = co_await vorlane::checkDependencyFolder(std::move(folder), QDateTime::currentDateTimeUtc());
}

// The start's check of the dependency folder (all files good) against one `md5sum` over them.
// Arguments: the number of files and each one's size in KiB.
void BM_DependencyFolderCheck(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const std::size_t bytes = static_cast<std::size_t>(state.range(1)) * 1024;
  QTemporaryDir dir;
  const std::vector<std::string> paths = takeBenchWriteDepsFolder(dir.path(), files, bytes);
  std::vector<std::string> md5sum{"md5sum"};
  md5sum.insert(md5sum.end(), paths.begin(), paths.end());
  // Both sides read from the page cache.
  takeBenchSpawn(md5sum, true);
  for (auto _ : state) {
    std::vector<double> ours, theirs, stalls;
    bool ok = true;
    for (int i = 0; i < takeBenchRuns; ++i) {
      vorlane::IntegrityCheckReport report;
      {
        const TakeBenchStallMeter meter;
        QCoro::waitFor(takeBenchCheckFolder(dir.path(), &report));
        ours.push_back(meter.seconds());
        stalls.push_back(meter.longestMs());
      }
      ok = ok && report.deleted.empty() && report.skipped.empty();
      const TakeChildRun b = takeBenchSpawn(md5sum, true);
      ok = ok && b.status == 0;
      theirs.push_back(b.seconds);
    }
    state.SetIterationTime(takeBenchMedian(ours));
    state.counters["ours_s"] = takeBenchMedian(ours);
    state.counters["md5sum_s"] = takeBenchMedian(theirs);
    state.counters["speed_vs_md5sum"] = takeBenchMedian(theirs) / takeBenchMedian(ours);
    state.counters["max_loop_stall_ms"] = *std::max_element(stalls.begin(), stalls.end());
    state.counters["files"] = files;
    state.counters["total_MB"] = static_cast<double>(bytes) * files / 1e6;
    if (!ok) state.SkipWithError("a good file was not kept or md5sum failed");
  }
}

void BM_UnzipExrFrames(benchmark::State& state) {
  const std::uint64_t mb = takeBenchEnvMb("VORLANE_TAKE_UNZIP_BENCH_MB", 300);
  QTemporaryDir dir;
  const std::string zip = dir.filePath("depth.zip").toStdString();
  takeBenchWriteDepthZip(zip, mb * 1000000);
  const auto fresh = [&](const char* name) {
    const QString out = dir.filePath(name);
    QDir(out).removeRecursively();
    return out.toStdString();
  };
  const std::string inProcessFile = dir.filePath("in_process.txt").toStdString();
  for (auto _ : state) {
    std::vector<double> ours, inProcess, theirs;
    long oursPeak = 0, theirPeak = 0;
    bool ok = true;
    for (int i = 0; i < takeBenchRuns; ++i) {
      const std::string bsdtarOut = fresh("bsdtar");
      const std::string oursOut = fresh("ours");
      QDir().mkpath(QString::fromStdString(bsdtarOut));
      // Turn about, each after a sync, so that neither side always meets the other's write-back.
      TakeChildRun o, b;
      for (int side = 0; side < 2; ++side) {
        ::sync();
        if ((side == 0) == (i % 2 == 0)) {
          o = takeBenchSpawn({takeBenchSelf, "--unzip-child", zip, oursOut, inProcessFile});
          double seconds = 0;
          std::ifstream(inProcessFile) >> seconds;
          inProcess.push_back(seconds);
        } else {
          b = takeBenchSpawn({"bsdtar", "-xf", zip, "-C", bsdtarOut});
        }
      }
      ok = ok && o.status == 0 && b.status == 0;
      ours.push_back(o.seconds);
      theirs.push_back(b.seconds);
      oursPeak = std::max(oursPeak, o.peakKb);
      theirPeak = std::max(theirPeak, b.peakKb);
    }
    const TakeChildRun idle = takeBenchSpawn({takeBenchSelf, "--idle-child"});
    state.SetIterationTime(takeBenchMedian(ours));
    state.counters["ours_s"] = takeBenchMedian(ours);
    state.counters["bsdtar_s"] = takeBenchMedian(theirs);
    // The child loads the whole application library first (idle_child_s), which bsdtar does not.
    state.counters["speed_vs_bsdtar"] = takeBenchMedian(theirs) / takeBenchMedian(inProcess);
    state.counters["speed_whole_child_vs_bsdtar"] = takeBenchMedian(theirs) / takeBenchMedian(ours);
    state.counters["ours_in_process_s"] = takeBenchMedian(inProcess);
    state.counters["idle_child_s"] = idle.seconds;
    state.counters["ours_peak_MB"] = static_cast<double>(oursPeak) / 1024.0;
    state.counters["idle_peak_MB"] = static_cast<double>(idle.peakKb) / 1024.0;
    state.counters["bsdtar_peak_MB"] = static_cast<double>(theirPeak) / 1024.0;
    state.counters["archive_MB"] = static_cast<double>(QFileInfo(QString::fromStdString(zip)).size()) / 1e6;
    state.counters["unpacked_MB"] = static_cast<double>(mb);
    if (!ok) state.SkipWithError("a child failed");
  }
}

int takeBenchChild(int argc, char** argv) {
  const std::string mode = argv[1];
  if (mode == "--idle-child") return 0;
  if (mode == "--unzip-child" && argc == 5) {
    const auto start = std::chrono::steady_clock::now();
    try {
      vorlane::_extractZipRoutine(QStringList{QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])});
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    std::ofstream(argv[4]) << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return 0;
  }
  return 2;
}

}  // namespace

BENCHMARK(BM_DependencyMd5)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// Many small files, then about 1.1 GB in 262 files.
BENCHMARK(BM_DependencyFolderCheck)
    ->Args({vorlane::bench::fullOrSmoke(5000, 50), 16})
    ->Args({vorlane::bench::fullOrSmoke(262, 4), vorlane::bench::fullOrSmoke(4100, 256)})
    ->ArgNames({"files", "KiB"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnzipExrFrames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  takeBenchSelf = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath().toStdString();
  if (argc > 1 && std::strstr(argv[1], "-child")) return takeBenchChild(argc, argv);
  QCoreApplication app(argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) takeBenchRuns = std::max(1, std::atoi(argv[i] + 7));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
