// The local work of saving a scene (tar of the folder, delta against the base archive, checksums,
// moves into the dependencies folder; the stage pauses left out) against the delta program alone
// on the same pair of archives, against the tar written and the delta program run back to back,
// and against `md5sum` of the tar: the save hashes the tar beside the tar and the delta, so the
// longer of the hash alone and the other two back to back is as fast as it can be. A scene folder
// of about 256 MB (a large .blend, caches and a few hundred textures) is tarred as the base; then
// a few small edits are made, as a Blender save makes them. Each side runs as its own child
// process, started through the peak-memory launcher so that each peak memory is its own, and the
// sides run in turn. The save runs inside a running application, so its side counts from the
// application being up: the time of the save's own steps and its peak memory above the
// application's before the save (both raw figures are printed too); the programs count whole,
// start and exit included; the tar alone counts its own steps as the save does.
// --size_mb=N changes the size, --runs=N the runs per side (median time, largest peak);
// VORLANE_BLEND_SAVE_BENCH_DIR keeps the scene there. The upload of the delta (a few hundred kB)
// and the version update are left out: they do not scale with the scene.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/hdiff/hdiff_z_patch.h"
#include "app/storage/scene_tar/scene_tar.h"
#include "app/utils/path_helpers.h"
#include "bench/support/launched_program.h"

namespace {

namespace fs = std::filesystem;

void writeBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::fclose(f);
}

// Partly compressible content: runs of structured text between random blocks.
std::string content(std::size_t size, std::mt19937_64& rng) {
  std::string out;
  out.reserve(size);
  while (out.size() < size) {
    if (rng() % 3 == 0) {
      for (int i = 0; i < 512 && out.size() < size; ++i) out.push_back(static_cast<char>(rng()));
    } else {
      const std::string line =
          "object_" + std::to_string(rng() % 100000) + " location " + std::to_string(rng() % 1000) + "\n";
      out.append(line, 0, std::min(line.size(), size - out.size()));
    }
  }
  return out;
}

void makeScene(const fs::path& scene, std::size_t totalBytes) {
  std::mt19937_64 rng(42);
  const std::size_t blend = totalBytes / 2;
  writeBytes(scene / "scene.blend", content(blend, rng));
  writeBytes(scene / "cache" / "bake.bin", content(totalBytes / 4, rng));
  const std::size_t textures = 400;
  const std::size_t each = (totalBytes - blend - totalBytes / 4) / textures;
  for (std::size_t i = 0; i < textures; ++i)
    writeBytes(scene / "textures" / ("t" + std::to_string(i) + ".png"), content(each, rng));
}

// What a save in Blender changes: a few ranges of the .blend, one texture, a new file, a backup.
void editScene(const fs::path& scene) {
  std::mt19937_64 rng(7);
  std::string blend;
  {
    FILE* f = std::fopen((scene / "scene.blend").c_str(), "rb");
    blend.resize(fs::file_size(scene / "scene.blend"));
    if (!f || std::fread(blend.data(), 1, blend.size(), f) != blend.size()) std::exit(1);
    std::fclose(f);
  }
  for (int i = 0; i < 20; ++i) {
    const std::size_t at = rng() % (blend.size() - 4096);
    for (std::size_t j = 0; j < 200; ++j) blend[at + j] = static_cast<char>(rng());
  }
  blend.insert(blend.size() / 3, std::string(3000, 'n'));
  writeBytes(scene / "scene.blend", blend);
  writeBytes(scene / "scene.blend1", "backup");
  writeBytes(scene / "textures" / "t7.png", content(300000, rng));
  writeBytes(scene / "textures" / "new.png", content(200000, rng));
}

struct Run {
  int exitCode = -1;
  double seconds = 0;
  long peakKiB = 0;
  // What a child reports of its own work, when it does: the time of its steps and its peak
  // memory before them.
  double workSeconds = -1;
  long baseKiB = 0;
};

long peakKiBSoFar() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

Run runOnce(const std::vector<std::string>& args, const fs::path& report, const fs::path& peakFile) {
  const vorlane::bench::LaunchedRun launched =
      vorlane::bench::launch(args, peakFile, vorlane::bench::Stdout::discarded);
  Run r;
  r.exitCode = launched.exitCode;
  r.seconds = launched.seconds;
  r.peakKiB = launched.peakKiB;
  if (r.exitCode == 0 && !report.empty()) {
    FILE* f = std::fopen(report.c_str(), "r");
    if (!f || std::fscanf(f, "%lf %ld", &r.workSeconds, &r.baseKiB) != 2) r.exitCode = 5;
    if (f) std::fclose(f);
  }
  return r;
}

// One program of the comparison: its arguments, what it leaves behind (removed around each run)
// and the report it writes of its own steps, if it does.
struct Side {
  std::vector<std::string> args;
  std::vector<fs::path> outputs;
  fs::path report;
};

// The sides run in turn, `runs` times each, so that they see the same machine: the median time
// and work time of each, and its largest peak above its base.
std::vector<Run> runAlternating(const std::vector<Side>& sides, int runs, const fs::path& peakFile) {
  std::vector<Run> all(sides.size());
  std::vector<std::vector<double>> times(sides.size()), workTimes(sides.size());
  const auto removeOutputs = [&](const Side& side) {
    for (const fs::path& o : side.outputs) {
      std::error_code ec;
      fs::remove_all(o, ec);
    }
  };
  for (int i = 0; i < runs; ++i) {
    for (std::size_t s = 0; s < sides.size(); ++s) {
      removeOutputs(sides[s]);
      const Run r = runOnce(sides[s].args, sides[s].report, peakFile);
      // Also after: the next side would write while the kernel throttles it for the 256 MB this
      // one left unwritten (the tar alone took 0.5 s after the save's tar instead of 0.07 s).
      removeOutputs(sides[s]);
      if (r.exitCode != 0) {
        all[s] = r;
        return all;
      }
      times[s].push_back(r.seconds);
      workTimes[s].push_back(r.workSeconds);
      if (i == 0 || r.peakKiB - r.baseKiB > all[s].peakKiB - all[s].baseKiB) {
        all[s].peakKiB = r.peakKiB;
        all[s].baseKiB = r.baseKiB;
      }
    }
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  for (std::size_t s = 0; s < sides.size(); ++s) {
    all[s].exitCode = 0;
    all[s].seconds = median(times[s]);
    all[s].workSeconds = median(workTimes[s]);
  }
  return all;
}

// Writes the report a child leaves for the bench: the time of its steps, its peak before them.
bool writeReport(const QString& path, double seconds, long baseKiB) {
  FILE* report = std::fopen(path.toLocal8Bit().constData(), "w");
  if (!report) return false;
  const bool written = std::fprintf(report, "%.6f %ld\n", seconds, baseKiB) > 0;
  return std::fclose(report) == 0 && written;
}

int childTar(const QString& dir) {
  const QString tar = dir + "/alone.tar";
  QFile::remove(tar);
  const long baseKiB = peakKiBSoFar();
  const auto start = std::chrono::steady_clock::now();
  try {
    vorlane::writeTar(dir + "/scene", tar);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tar failed: %s\n", e.what());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  QFile::remove(tar);
  return writeReport(dir + "/tar.report", seconds, baseKiB) ? 0 : 6;
}

QCoro::Task<int> childSave(QString dir) {
  const QString scene = dir + "/scene", base = dir + "/base.tar", tar = dir + "/save.tar",
                delta = dir + "/save.blend_delta";
  const QString deps = dir + "/deps/";
  QDir().mkpath(deps);
  QFile::remove(tar);
  const long baseKiB = peakKiBSoFar();
  const auto start = std::chrono::steady_clock::now();
  try {
    // As the save does it: the tar's digest is worked out beside the tar and the delta.
    QFuture<vorlane::TarDigest> digestRunning = vorlane::writeTarHashed(scene, tar);
    if (!co_await vorlane::HDiffZPatch::createDeltaAsync(base, tar, delta)) co_return 2;
    const QString checksum = co_await vorlane::getBase64Checksum(delta);
    const vorlane::TarDigest tarDigest = co_await digestRunning;
    if (!tarDigest.error.empty()) co_return 7;
    const QByteArray digest = tarDigest.md5;
    // The upload and the version update come here; then the delta and the tar go into place.
    const QString dep = vorlane::checksumToFilePath(checksum, deps, ".tar_delta");
    if (!QFile::rename(delta, dep)) co_return 3;
    const QString kept = vorlane::checksumToFilePath(QString::fromLatin1(digest.toBase64()), deps, ".tar");
    QFile::remove(kept);
    if (!QFile::rename(tar, kept)) co_return 4;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!writeReport(dir + "/save.report", seconds, baseKiB)) co_return 6;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "save failed: %s\n", e.what());
    co_return 1;
  }
  co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The scene is made in a child of its own, so that making it costs this process nothing.
  if (argc == 4 && std::strcmp(argv[1], "--make-scene") == 0) {
    const fs::path dir = argv[2];
    makeScene(dir / "scene", std::strtoull(argv[3], nullptr, 10) * 1000000);
    vorlane::createTar(QString::fromStdString((dir / "scene").string()),
                       QString::fromStdString((dir / "base.tar").string()));
    editScene(dir / "scene");
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--child-tar") == 0) return childTar(QString::fromLocal8Bit(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "--child-save") == 0) {
    QCoreApplication app(argc, argv);
    int code = 1;
    const QString dir = QString::fromLocal8Bit(argv[2]);
    QTimer::singleShot(0, [&] {
      [](QString d, int* out) -> QCoro::Task<> {
        *out = co_await childSave(d);
        QCoreApplication::quit();
      }(dir, &code);
    });
    app.exec();
    return code;
  }

  std::size_t sizeMb = 256;
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--size_mb=", 10) == 0) sizeMb = std::strtoull(argv[i] + 10, nullptr, 10);
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
  }
  const char* kept = std::getenv("VORLANE_BLEND_SAVE_BENCH_DIR");
  const fs::path dir =
      kept ? fs::path(kept) : fs::temp_directory_path() / ("vorlane-blend-save-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path scene = dir / "scene", base = dir / "base.tar", pair = dir / "pair.tar";
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = '\0';
  if (!fs::exists(base)) {
    fs::remove_all(scene);
    if (runOnce({self, "--make-scene", dir.string(), std::to_string(sizeMb)}, {}, dir / "peak").exitCode != 0) {
      std::fprintf(stderr, "cannot make the scene\n");
      return 1;
    }
  }
  // The delta program gets the very pair the save makes.
  vorlane::createTar(QString::fromStdString(scene.string()), QString::fromStdString(pair.string()));
  std::printf("scene: base archive %llu bytes, edited %llu bytes\n",
              static_cast<unsigned long long>(fs::file_size(base)),
              static_cast<unsigned long long>(fs::file_size(pair)));
  const std::vector<Run> sides = runAlternating(
      {{{self, "--child-save", dir.string()}, {dir / "deps", dir / "save.report"}, dir / "save.report"},
       {{VORLANE_HDIFFZ_PATH, "-f", "-c-zstd-0", base.string(), pair.string(), (dir / "tool.delta").string()},
        {dir / "tool.delta"},
        {}},
       {{self, "--child-tar", dir.string()}, {dir / "tar.report"}, dir / "tar.report"},
       {{"md5sum", pair.string()}, {}, {}}},
      runs, dir / "peak");
  const Run &save = sides[0], &tool = sides[1], &tar = sides[2], &md5 = sides[3];
  if (save.exitCode != 0 || tool.exitCode != 0 || tar.exitCode != 0 || md5.exitCode != 0) {
    std::fprintf(stderr, "a side failed: save %d, tool %d, tar %d, md5sum %d\n", save.exitCode, tool.exitCode,
                 tar.exitCode, md5.exitCode);
    return 1;
  }
  const long saveKiB = save.peakKiB - save.baseKiB;
  std::printf("save (tar, delta, checksum, move)  %7.2f s  peak %7.1f MiB above the application's %.1f MiB\n",
              save.workSeconds, saveKiB / 1024.0, save.baseKiB / 1024.0);
  std::printf("  (raw: child %.2f s, peak %.1f MiB, start and exit included)\n", save.seconds, save.peakKiB / 1024.0);
  std::printf("vorlane-hdiffz alone               %7.2f s  peak %7.1f MiB\n", tool.seconds, tool.peakKiB / 1024.0);
  std::printf("tar alone                          %7.2f s  (child peak %.1f MiB)\n", tar.workSeconds,
              tar.peakKiB / 1024.0);
  std::printf("md5sum of the tar alone            %7.2f s  peak %7.1f MiB\n", md5.seconds, md5.peakKiB / 1024.0);
  std::printf("save / vorlane-hdiffz alone: time %.3f, peak memory %.3f (limit 1.1)\n", save.workSeconds / tool.seconds,
              static_cast<double>(saveKiB) / static_cast<double>(tool.peakKiB));
  // The save hashes the tar beside writing it and the delta, so it can take no less than the
  // longer of the two.
  const double floor = std::max(md5.seconds, tar.workSeconds + tool.seconds);
  std::printf("save / the longer of md5sum alone and tar alone + vorlane-hdiffz (%.2f s) %.3f (goal 1.0)\n", floor,
              save.workSeconds / floor);
  if (!kept) fs::remove_all(dir);
  return 0;
}
