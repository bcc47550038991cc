// Scene archives on disk: unpacking a generated scene tar (about 256 MB in 2,000 files) with the
// app's extractor against `bsdtar -xf` (alone, and followed by a sync of the file system it wrote
// to: the extractor's files are on the disk before their names appear), and rebuilding a final archive from a source
// and 0, 5 or 20 deltas with the version holder's compaction. Every measured run is a child process (the extraction's
// own small program, this program again for the compaction, or bsdtar) started through the peak-memory launcher, so
// that each peak memory is its own; the compaction child also samples its temporary folder for the most disk it held
// at once.
//
// Sizes: VORLANE_EXTRACT_BENCH_MB (default 256), VORLANE_COMPACT_BENCH_MB (default 64; the
// deltas are made before timing, which takes a while on big archives). --runs=N (default 3)
// runs each N times; the median time and the largest peak are shown.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/data_models/composables/dep_helpers.h"
#include "app/hdiff/hdiff_z_patch.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/utils/path_helpers.h"
#include "bench/support/launched_program.h"
// The fixture's data folder serves only the standard scene, which this program does not read.
#ifndef VORLANE_TEST_DATA_DIR
#define VORLANE_TEST_DATA_DIR "tests/data"
#endif
#include "tests/support/blender_version_json.h"
#include "tests/support/folder_overrides.h"

namespace {

using namespace vorlane;

int runs = 3;
std::string self;

std::uint64_t envMb(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v ? std::strtoull(v, nullptr, 10) : fallback;
}

// A scene-like tar: text, float buffers and incompressible blobs in `files` files. The same seed
// and `edit` give the same bytes; each edit changes a few ranges and one file.
void writeSceneTar(const std::string& path, std::uint64_t bytes, int files, int edit) {
  std::mt19937 rng(7);
  struct archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_add_filter_none(a);
  archive_write_open_filename(a, path.c_str());
  const std::uint64_t each = bytes / static_cast<std::uint64_t>(files);
  std::string data;
  for (int i = 0; i < files; ++i) {
    data.resize(each);
    const int kind = i % 3;
    for (std::size_t j = 0; j < data.size(); ++j) {
      data[j] = kind == 0 ? static_cast<char>('a' + (j * 7 + i) % 26) : static_cast<char>(rng());
    }
    if (edit > 0 && i % 97 == edit % 97) {
      for (int k = 0; k < 4; ++k) data[(static_cast<std::size_t>(edit) * 4099 + k * 65537) % data.size()] ^= 0x5a;
    }
    archive_entry* e = archive_entry_new();
    const std::string name = "scene/part" + std::to_string(i / 50) + "/file" + std::to_string(i) + ".bin";
    archive_entry_set_pathname(e, i == 0 ? "scene.blend" : name.c_str());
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

struct ChildRun {
  double seconds = 0;
  long peakKb = 0;
  int status = -1;
};

// Through the launcher, so that the peak is the child's own (see launched_program.h).
ChildRun spawnAndWait(const QTemporaryDir& dir, const std::vector<std::string>& args) {
  const bench::LaunchedRun launched = bench::launch(args, dir.filePath("peak").toStdString());
  return {launched.seconds, launched.peakKiB, launched.exitCode};
}

struct Summary {
  double medianSeconds = 0;
  long peakKb = 0;
  bool ok = true;
};

Summary repeat(const std::function<ChildRun()>& once) {
  std::vector<double> times;
  Summary s;
  for (int i = 0; i < runs; ++i) {
    const ChildRun r = once();
    s.ok = s.ok && r.status == 0;
    times.push_back(r.seconds);
    s.peakKb = std::max(s.peakKb, r.peakKb);
  }
  std::sort(times.begin(), times.end());
  s.medianSeconds = times[times.size() / 2];
  return s;
}

void BM_ExtractSceneTar(benchmark::State& state) {
  const std::uint64_t mb = envMb("VORLANE_EXTRACT_BENCH_MB", 256);
  QTemporaryDir dir;
  const std::string archive = dir.filePath("scene.tar").toStdString();
  writeSceneTar(archive, mb * 1000000, 2000, 0);
  const auto fresh = [&](const char* name) {
    const QString out = dir.filePath(name);
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    return out.toStdString();
  };
  // The archive's own pages reach the disk before anything is timed.
  ::sync();
  const std::string inProcessFile = dir.filePath("in_process.txt").toStdString();
  for (auto _ : state) {
    // Turn about, so that neither side always meets the other's write-back.
    std::vector<double> ours, inProcess, theirs, theirsSynced;
    long oursPeak = 0, theirPeak = 0;
    bool ok = true;
    for (int i = 0; i < runs; ++i) {
      const ChildRun o = spawnAndWait(dir, {VORLANE_EXTRACT_CHILD, archive, fresh("ours"), inProcessFile});
      double seconds = 0;
      std::ifstream(inProcessFile) >> seconds;
      const ChildRun b = spawnAndWait(dir, {"bsdtar", "-xf", archive, "-C", fresh("bsdtar")});
      // The same with its files on the disk at the end, as ours are before their names appear.
      const ChildRun bs = spawnAndWait(
          dir, {"sh", "-c", "bsdtar -xf \"$1\" -C \"$2\" && sync -f \"$2\"", "sh", archive, fresh("bsdtar_synced")});
      ok = ok && o.status == 0 && b.status == 0 && bs.status == 0;
      ours.push_back(o.seconds);
      inProcess.push_back(seconds);
      theirs.push_back(b.seconds);
      theirsSynced.push_back(bs.seconds);
      oursPeak = std::max(oursPeak, o.peakKb);
      theirPeak = std::max(theirPeak, b.peakKb);
    }
    const auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    // Baseline of the child program itself, doing nothing.
    const ChildRun idle = spawnAndWait(dir, {VORLANE_EXTRACT_CHILD, "--idle"});
    state.SetIterationTime(median(ours));
    state.counters["ours_s"] = median(ours);
    state.counters["ours_in_process_s"] = median(inProcess);
    state.counters["idle_child_s"] = idle.seconds;
    state.counters["bsdtar_s"] = median(theirs);
    state.counters["speed_vs_bsdtar"] = median(theirs) / median(ours);
    state.counters["speed_in_process_vs_bsdtar"] = median(theirs) / median(inProcess);
    state.counters["bsdtar_synced_s"] = median(theirsSynced);
    state.counters["speed_vs_bsdtar_synced"] = median(theirsSynced) / median(ours);
    state.counters["ours_peak_MB"] = static_cast<double>(oursPeak) / 1024.0;
    state.counters["idle_peak_MB"] = static_cast<double>(idle.peakKb) / 1024.0;
    state.counters["bsdtar_peak_MB"] = static_cast<double>(theirPeak) / 1024.0;
    state.counters["archive_MB"] = static_cast<double>(mb);
    if (!ok) state.SkipWithError("a child failed");
  }
}

void BM_CompactVersion(benchmark::State& state) {
  const int deltas = static_cast<int>(state.range(0));
  const std::uint64_t mb = envMb("VORLANE_COMPACT_BENCH_MB", 64);
  QTemporaryDir dir;
  const QString deps = dir.filePath("deps") + "/";
  QDir().mkpath(deps);
  std::vector<QString> tars;
  for (int i = 0; i <= deltas; ++i) {
    tars.push_back(dir.filePath(QString("state%1.tar").arg(i)));
    writeSceneTar(tars.back().toStdString(), mb * 1000000, 400, i);
  }
  // The source is a delta from empty content; each later state a delta from the one before.
  const auto intoDeps = [&](const QString& path, FileDownloadType type) {
    const std::string checksum = fileMd5(path).toBase64().toStdString();
    QFile::rename(path, DepHelpers::depPath(FileDownloadRequest{checksum, type, {}, {}}, deps));
    return checksum;
  };
  const QString srcDelta = dir.filePath("src.delta");
  QCoro::waitFor(HDiffZPatch::createDeltaAsync(QString(), tars[0], srcDelta));
  const std::string src = intoDeps(srcDelta, FileDownloadType::tarZst());
  Json deltaChecksums = Json::array();
  for (int i = 1; i <= deltas; ++i) {
    const QString d = dir.filePath(QString("d%1.delta").arg(i));
    QCoro::waitFor(HDiffZPatch::createDeltaAsync(tars[i - 1], tars[i], d));
    deltaChecksums.push_back(intoDeps(d, FileDownloadType::tarDelta()));
  }
  const std::string finalChecksum = fileMd5(tars.back()).toBase64().toStdString();
  const qint64 archiveBytes = QFileInfo(tars.back()).size();
  for (const QString& t : tars) QFile::remove(t);
  Json status = vorlane::fakes::blendStatusJson("TestingBlendSceneStatus", src, deltaChecksums);
  status["blend_final_checksum"] = finalChecksum;
  const std::string versionFile = dir.filePath("version.json").toStdString();
  std::ofstream(versionFile)
      << vorlane::fakes::versionJson(1, "cv-bench", vorlane::fakes::blenderSceneTypeJson(status)).dump();

  const std::string tmp = dir.filePath("tmp").toStdString();
  const std::string diskFile = dir.filePath("disk.txt").toStdString();
  for (auto _ : state) {
    long peakDisk = 0;
    const Summary s = repeat([&] {
      QDir(QString::fromStdString(tmp)).removeRecursively();
      const ChildRun r =
          spawnAndWait(dir, {self, "--compact-child", deps.toStdString(), tmp, versionFile, finalChecksum, diskFile});
      long disk = 0;
      std::ifstream(diskFile) >> disk;
      peakDisk = std::max(peakDisk, disk);
      return r;
    });
    state.SetIterationTime(s.medianSeconds);
    state.counters["deltas"] = deltas;
    state.counters["seconds"] = s.medianSeconds;
    state.counters["peak_MB"] = static_cast<double>(s.peakKb) / 1024.0;
    state.counters["archive_MB"] = static_cast<double>(archiveBytes) / 1e6;
    state.counters["tmp_disk_vs_archive"] = static_cast<double>(peakDisk) / static_cast<double>(archiveBytes);
    if (!s.ok) state.SkipWithError("the compaction failed");
  }
}

// The most bytes under `root` at any sample.
void sampleDisk(const QString& root, std::atomic<bool>& stop, std::atomic<long>& peak) {
  while (!stop) {
    long total = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      it.next();
      total += static_cast<long>(it.fileInfo().size());
    }
    peak = std::max(peak.load(), total);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

QCoro::Task<> compactChild(vorlane::state::Container* c, std::string finalChecksum, QString finalPath,
                           vorlane::ComposableVersion version) {
  co_await vorlane::ComposableVersionStateController::compactVersion(*c, std::move(finalChecksum), finalPath,
                                                                     std::move(version));
}

int runChild(int argc, char** argv) {
  const std::string mode = argv[1];
  if (mode == "--compact-child" && argc == 7) {
    QCoreApplication app(argc, argv);
    const QString deps = QString::fromLocal8Bit(argv[2]);
    const QString tmp = QString::fromLocal8Bit(argv[3]);
    std::ifstream in(argv[4]);
    const vorlane::ComposableVersion version = vorlane::ComposableVersion::fromJson(vorlane::Json::parse(in));
    const std::string finalChecksum = argv[5];
    vorlane::state::Container c({vorlane::fakes::folderAt(vorlane::depsPathProvider, deps),
                                 vorlane::fakes::folderAt(vorlane::tmpDirectoryProvider, tmp)});
    std::atomic<bool> stop{false};
    std::atomic<long> peak{0};
    QDir().mkpath(tmp);
    std::thread sampler(sampleDisk, tmp, std::ref(stop), std::ref(peak));
    const QString finalPath = vorlane::ComposableVersionStateController::getBlendFinalDepPath(finalChecksum, deps);
    int rc = 0;
    try {
      QCoro::waitFor(compactChild(&c, finalChecksum, finalPath, version));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      rc = 1;
    }
    stop = true;
    sampler.join();
    std::ofstream(argv[6]) << peak.load();
    QFile::remove(finalPath);
    return rc;
  }
  return 2;
}

}  // namespace

BENCHMARK(BM_ExtractSceneTar)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompactVersion)->Arg(0)->Arg(5)->Arg(20)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath().toStdString();
  if (argc > 1 && std::strncmp(argv[1], "--", 2) == 0 && std::strstr(argv[1], "-child")) return runChild(argc, argv);
  QCoreApplication app(argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
