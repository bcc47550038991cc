// Delta writer and patcher: wall time, peak memory and delta size on a generated scene archive
// (a tar of structured text, word text, float buffers and incompressible blobs, about 265 MB)
// against two new versions of it: one with a few small edits (changed, inserted and deleted byte
// ranges, a removed and an added file), and one the way a saved scene differs from its base, with
// short changed, inserted and deleted runs every few KB (about 1.5 % of the bytes, seeded like
// the rest). A third pair is a saved scene file itself: 110 MiB of binary records with repeated
// names, 100 MiB of random bytes and 46 MiB of one text line repeated, against a copy with 300
// small changes, 20 inserts of 100 to 5,000 bytes, one 300 KB deletion and 4 MiB appended (all
// of it scaled with the size, 265 MB being 1). The programs run as child processes, through a
// small launcher, so that each one's peak memory is its own. The size in MB (10^6 bytes) comes
// from --size_mb=N or VORLANE_HDIFF_BENCH_MB; VORLANE_HDIFFZ and VORLANE_HPATCHZ name other
// builds of the programs, for side-by-side runs; VORLANE_HDIFF_BENCH_DIR keeps the generated
// pairs there and reuses them (for profiling). Each program runs --runs=N times (default 3) into
// a fresh output; the median time and CPU time and the largest peak are shown. The patcher's runs
// alternate with the floor under it (support/hdiff_copy_floor.cpp): the new file copied with
// plain reads and writes. With --reference=DIR the format's reference programs in DIR (hdiffz,
// hpatchz) run beside ours on every pair, alternating with them: the writer with one thread
// (-p-1), the patcher on our delta; each line is followed by ours against theirs.

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/support/launched_program.h"

namespace {

namespace fs = std::filesystem;

uint64_t sizeMb = 265;
int runs = 3;
std::string hdiffzPath = VORLANE_HDIFFZ_PATH;
std::string hpatchzPath = VORLANE_HPATCHZ_PATH;
std::string referenceDir;  // empty: the reference programs are not run

struct Entry {
  std::string name;
  std::string data;
};

// Scene text: one record per line, the same shape over and over with changing numbers.
std::string structuredText(size_t size, std::mt19937& rng) {
  std::string out;
  out.reserve(size + 256);
  char line[256];
  for (unsigned i = 0; out.size() < size; ++i) {
    const int n = std::snprintf(line, sizeof line,
                                "  def Xform \"node_%u\" { mesh = </meshes/m%u> xform = (%.4f, %.4f, %.4f) "
                                "material = \"mat_%u\" visible = %s }\n",
                                i, static_cast<unsigned>(rng() % 5000), (rng() % 200000) / 1000.0 - 100,
                                (rng() % 200000) / 1000.0 - 100, (rng() % 200000) / 1000.0 - 100,
                                static_cast<unsigned>(rng() % 64), rng() % 4 ? "true" : "false");
    out.append(line, static_cast<size_t>(n));
  }
  out.resize(size);
  return out;
}

std::string wordText(size_t size, std::mt19937& rng) {
  static const char* const words[] = {"vertex ", "mesh ", "material ", "0.125 ",  "scene ",  "light\n",
                                      "camera ", "node ", "uv ",       "normal ", "-1.5e3 ", "\n"};
  std::string out;
  out.reserve(size + 16);
  while (out.size() < size) out += words[rng() % 12];
  out.resize(size);
  return out;
}

// Vertex buffers: smooth floats, partly compressible.
std::string floatBuffer(size_t size, std::mt19937& rng) {
  std::string out;
  out.reserve(size + 4);
  const float phase = static_cast<float>(rng() % 1000);
  for (uint32_t i = 0; out.size() < size; ++i) {
    const float v = std::sin(phase + static_cast<float>(i) * 0.001f) * 10.0f + static_cast<float>(rng() % 4) * 1e-4f;
    out.append(reinterpret_cast<const char*>(&v), 4);
  }
  out.resize(size);
  return out;
}

// Compressed textures and caches: no redundancy at all.
std::string randomBlob(size_t size, std::mt19937& rng) {
  std::string out;
  out.reserve(size + 4);
  while (out.size() < size) {
    const uint32_t v = rng();
    out.append(reinterpret_cast<const char*>(&v), 4);
  }
  out.resize(size);
  return out;
}

std::string content(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  switch (seed % 4) {
    case 0:
      return randomBlob(size, rng);
    case 1:
      return structuredText(size, rng);
    case 2:
      return floatBuffer(size, rng);
    default:
      return wordText(size, rng);
  }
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
    archive_entry_set_mtime(entry, 0, 0);
    archive_write_header(a, entry);
    archive_write_data(a, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

// The file holding the byte at a random offset of the whole archive, so edits spread evenly.
Entry& pick(std::vector<Entry>& files, std::mt19937& rng) {
  uint64_t total = 0;
  for (const Entry& e : files) total += e.data.size();
  uint64_t at = (uint64_t{rng()} << 32 | rng()) % total;
  for (Entry& e : files) {
    if (at < e.data.size()) return e;
    at -= e.data.size();
  }
  return files.back();
}

// The files of the old archive; their sizes draw from `rng`.
std::vector<Entry> sceneFiles(uint64_t total, std::mt19937& rng) {
  std::vector<Entry> files;
  for (uint64_t size = 0; size < total;) {
    const size_t n = std::min<uint64_t>(total - size, (size_t{32} << 10) << (rng() % 9));
    const auto id = static_cast<uint32_t>(files.size());
    static const char* const ext[] = {".png", ".usda", ".mesh", ".txt"};
    files.push_back({"scene/part" + std::to_string(id) + ext[id % 4], content(n, id)});
    size += n;
  }
  return files;
}

std::vector<Entry> sceneFiles(uint64_t total) {
  std::mt19937 rng(42);
  return sceneFiles(total, rng);
}

void generate(uint64_t total, const fs::path& oldTar, const fs::path& newTar) {
  std::mt19937 rng(42);
  std::vector<Entry> files = sceneFiles(total, rng);
  writeTar(oldTar, files);
  for (int i = 0; i < 40; ++i) {  // changed ranges
    Entry& e = pick(files, rng);
    const size_t n = 1 + rng() % 200;
    if (e.data.size() > n) e.data.replace(rng() % (e.data.size() - n), n, content(n, 5000 + i));
  }
  for (int i = 0; i < 12; ++i) {  // inserted ranges
    Entry& e = pick(files, rng);
    e.data.insert(rng() % e.data.size(), content(16 + rng() % 4096, 6000 + i));
  }
  for (int i = 0; i < 12; ++i) {  // deleted ranges
    Entry& e = pick(files, rng);
    const size_t n = 16 + rng() % 4096;
    if (e.data.size() > n) e.data.erase(rng() % (e.data.size() - n), n);
  }
  // A scene of one file (a size of a few MB) keeps it.
  if (files.size() > 1) files.erase(files.begin() + static_cast<long>(rng() % files.size()));
  files.insert(files.begin() + static_cast<long>(rng() % files.size()),
               Entry{"scene/added.usda", content(100000, 7001)});
  writeTar(newTar, files);
}

// Runs of 1 to 124 bytes, one every 256 to 8 KB: a third inserted, a sixth deleted, the rest
// changed to new content of the file's own kind, so about 1.5 % of the bytes differ.
std::string scatterEdits(const std::string& data, uint32_t kind, std::mt19937& rng) {
  std::string out;
  out.reserve(data.size() + data.size() / 64);
  for (size_t at = 0; at < data.size();) {
    const size_t keep = std::min<size_t>(data.size() - at, 256 + rng() % 7937);
    out.append(data, at, keep);
    at += keep;
    if (at == data.size()) break;
    const size_t n = 1 + rng() % 124;
    const uint32_t seed = kind + 4 * (8 + rng() % 100000);  // same kind of content, other values
    switch (rng() % 6) {
      case 0:
      case 1:
        out += content(n, seed);
        break;
      case 2:
        at += std::min(n, data.size() - at);
        break;
      default:
        out += content(n, seed);
        at += std::min(n, data.size() - at);
    }
  }
  return out;
}

void generateScattered(uint64_t total, const fs::path& newTar) {
  std::mt19937 rng(43);
  std::vector<Entry> files = sceneFiles(total);
  for (size_t i = 0; i < files.size(); ++i) files[i].data = scatterEdits(files[i].data, i % 4, rng);
  writeTar(newTar, files);
}

// Binary records the way a scene file holds its data blocks: a small header, the name of the
// block (drawn from a few dozen, so names repeat all over) and values.
void appendRecords(std::string& out, size_t size, std::mt19937& rng) {
  static const char* const kinds[] = {"OB", "ME", "MA", "TE", "IM", "CA", "LA", "NT"};
  static const char* const stems[] = {"Cube", "Mesh", "Material", "Camera", "Light", "Plane", "Sphere", "Node"};
  const size_t end = out.size() + size;
  uint64_t address = 0x7f3a00000000ull;
  while (out.size() < end) {
    const unsigned kind = rng() % 8;
    const uint32_t length = 32 + rng() % 449;
    char head[64] = {};
    std::memcpy(head, kinds[kind], 2);
    std::memcpy(head + 4, &length, 4);
    std::memcpy(head + 8, &address, 8);
    const uint32_t sdna = kind * 7 + rng() % 3, count = 1 + rng() % 4;
    std::memcpy(head + 16, &sdna, 4);
    std::memcpy(head + 20, &count, 4);
    std::snprintf(head + 24, 40, "%s%s.%03u", kinds[kind], stems[rng() % 8], static_cast<unsigned>(rng() % 5));
    out.append(head, sizeof head);
    for (uint32_t i = 0; i < length; i += 4) {
      const float v = static_cast<float>(rng() % 20001) / 1000.0f - 10.0f;
      out.append(reinterpret_cast<const char*>(&v), std::min<size_t>(4, length - i));
    }
    address += length + sizeof head;
  }
  out.resize(end);
}

void appendRandom(std::string& out, size_t size, std::mt19937& rng) {
  const size_t end = out.size() + size;
  while (out.size() < end) {
    const uint32_t v = rng();
    out.append(reinterpret_cast<const char*>(&v), 4);
  }
  out.resize(end);
}

void appendRepeatedLine(std::string& out, size_t size) {
  static const std::string line = "      <point x=\"0.000000\" y=\"0.000000\" z=\"1.000000\" w=\"1\"/>\n";
  const size_t end = out.size() + size;
  while (out.size() < end) out += line;
  out.resize(end);
}

void writeFile(const fs::path& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!f.flush()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::_Exit(1);
  }
}

uint64_t random64(std::mt19937& rng) { return uint64_t{rng()} << 32 | rng(); }

// The saved scene file and its next version; `scale` 1 is the 256 MiB scene.
void generateRecords(double scale, const fs::path& oldPath, const fs::path& newPath) {
  std::mt19937 rng(44);
  constexpr double kMiB = 1 << 20;
  auto scaled = [scale](double n) { return static_cast<size_t>(std::max(1.0, std::round(n * scale))); };
  std::string old;
  old.reserve(scaled(256 * kMiB) + 64);
  appendRecords(old, scaled(110 * kMiB), rng);
  appendRandom(old, scaled(100 * kMiB), rng);
  appendRepeatedLine(old, scaled(46 * kMiB));
  writeFile(oldPath, old);

  // Edits at increasing positions, none inside the deleted range: each replaces old[at, at + drop)
  // by `bytes`.
  struct Edit {
    uint64_t at, drop;
    std::string bytes;
  };
  std::vector<Edit> edits;
  const uint64_t deleted = scaled(300000), deleteAt = random64(rng) % (old.size() - deleted);
  edits.push_back({deleteAt, deleted, {}});
  auto freeAt = [&](uint64_t at, uint64_t n) { return at + n <= deleteAt || at >= deleteAt + deleted; };
  for (size_t i = 0, n = scaled(300); i < n; ++i) {
    const uint64_t len = 1 + rng() % 16, at = random64(rng) % (old.size() - len);
    if (!freeAt(at, len)) continue;
    std::string bytes;
    appendRandom(bytes, len, rng);
    edits.push_back({at, len, bytes});
  }
  for (size_t i = 0, n = scaled(20); i < n; ++i) {
    const uint64_t at = random64(rng) % old.size();
    if (!freeAt(at, 0)) continue;
    std::string bytes;
    appendRandom(bytes, 100 + rng() % 4901, rng);
    edits.push_back({at, 0, bytes});
  }
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
  std::string neu;
  neu.reserve(old.size() + scaled(4 * kMiB) + scaled(20) * 5000);
  uint64_t at = 0;
  for (const Edit& e : edits) {
    if (e.at < at) continue;  // overlaps the edit before
    neu.append(old, at, e.at - at);
    neu += e.bytes;
    at = e.at + e.drop;
  }
  neu.append(old, at);
  std::string().swap(old);
  appendRandom(neu, scaled(4 * kMiB), rng);
  writeFile(newPath, neu);
}

// The pairs: the archive with each kind of edits, and the scene file.
enum Edits { kSmallEdits, kScatteredEdits, kSceneFile, kEditKinds };
const char* const editNames[kEditKinds] = {"small edits", "scattered edits", "scene file"};

struct Pair {
  fs::path oldFile, newFile;
  uint64_t newSize = 0;
};

bool removeDir = false;
bool madeDir = false;

const fs::path& benchDir() {
  static const fs::path dir = [] {
    const char* keep = std::getenv("VORLANE_HDIFF_BENCH_DIR");
    removeDir = !keep;
    madeDir = true;
    fs::path d = keep ? fs::path(keep) / std::to_string(sizeMb)
                      : fs::temp_directory_path() / ("vorlane-hdiff-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Each pair is made the first time a benchmark needs it, in a child process, so that this
// process stays small.
const Pair& pair(Edits edits) {
  static Pair pairs[kEditKinds];
  Pair& r = pairs[edits];
  if (!r.oldFile.empty()) return r;
  const fs::path& dir = benchDir();
  const bool archive = edits != kSceneFile;
  r.oldFile = dir / (archive ? "old.tar" : "old.scene");
  r.newFile = dir / (edits == kSmallEdits ? "new.tar" : edits == kScatteredEdits ? "scattered.tar" : "new.scene");
  const fs::path others[] = {dir / "new.tar", dir / "scattered.tar"};
  const bool present =
      fs::exists(r.oldFile) && (archive ? fs::exists(others[0]) && fs::exists(others[1]) : fs::exists(r.newFile));
  if (!present) {
    const pid_t child = fork();
    if (child == 0) {
      std::error_code ec;
      if (archive) {
        const fs::path oldPart = dir / "old.part", newPart = dir / "new.part", scatteredPart = dir / "scattered.part";
        generate(sizeMb * 1000000, oldPart, newPart);
        generateScattered(sizeMb * 1000000, scatteredPart);
        fs::rename(scatteredPart, others[1], ec);
        if (!ec) fs::rename(newPart, others[0], ec);
        if (!ec) fs::rename(oldPart, r.oldFile, ec);
      } else {
        const fs::path oldPart = dir / "old-scene.part", newPart = dir / "new-scene.part";
        generateRecords(static_cast<double>(sizeMb) / 265, oldPart, newPart);
        fs::rename(newPart, r.newFile, ec);
        if (!ec) fs::rename(oldPart, r.oldFile, ec);
      }
      std::_Exit(ec ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "cannot generate the %s pair\n", editNames[edits]);
      std::exit(1);
    }
  }
  r.newSize = fs::file_size(r.newFile);
  std::printf("%s: old %llu bytes, new %llu bytes\n", editNames[edits],
              static_cast<unsigned long long>(fs::file_size(r.oldFile)), static_cast<unsigned long long>(r.newSize));
  return r;
}

struct Run {
  int exitCode = -1;
  double seconds = 0;
  double fastest = 0;
  double cpuSeconds = 0;
  long peakKiB = 0;
};

// Through the launcher, which measures the program's own peak (see launched_program.h).
Run runOnce(const std::vector<std::string>& args) {
  // The reference programs report their progress: not in the figures.
  const vorlane::bench::LaunchedRun launched =
      vorlane::bench::launch(args, benchDir() / "peak", vorlane::bench::Stdout::discarded);
  Run r;
  r.exitCode = launched.exitCode;
  r.seconds = launched.seconds;
  r.cpuSeconds = launched.cpuSeconds;
  r.peakKiB = launched.peakKiB;
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The programs run in turn, `runs` times each, so that they see the same machine. Each program's
// last argument is its output, removed before each run.
std::vector<Run> runAlternating(const std::vector<std::vector<std::string>>& programs) {
  std::vector<Run> all(programs.size());
  std::vector<std::vector<double>> times(programs.size()), cpu(programs.size());
  for (int i = 0; i < runs; ++i) {
    for (size_t p = 0; p < programs.size(); ++p) {
      std::error_code ec;
      fs::remove(programs[p].back(), ec);
      const Run r = runOnce(programs[p]);
      if (r.exitCode != 0) {
        all[p] = r;
        return all;
      }
      times[p].push_back(r.seconds);
      cpu[p].push_back(r.cpuSeconds);
      all[p].peakKiB = std::max(all[p].peakKiB, r.peakKiB);
    }
  }
  for (size_t p = 0; p < programs.size(); ++p) {
    all[p].exitCode = 0;
    all[p].seconds = median(times[p]);
    all[p].fastest = *std::min_element(times[p].begin(), times[p].end());
    all[p].cpuSeconds = median(cpu[p]);
  }
  return all;
}

// Compared in pieces, so that this process stays small.
bool sameContent(const fs::path& a, const fs::path& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::vector<char> ba(1 << 20), bb(1 << 20);
  while (fa && fb) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount() || std::memcmp(ba.data(), bb.data(), static_cast<size_t>(fa.gcount())) != 0)
      return false;
  }
  return fa.eof() && fb.eof();
}

std::vector<std::string> summary;

void report(benchmark::State& state, Edits edits, const char* what, const Run& run, uint64_t deltaSize) {
  const double mb = static_cast<double>(pair(edits).newSize) / 1e6;
  const double peak = static_cast<double>(run.peakKiB) / 1024;
  state.SetIterationTime(run.seconds);
  state.counters["MB/s"] = mb / run.seconds;
  state.counters["cpu_s"] = run.cpuSeconds;
  state.counters["peak_MiB"] = peak;
  state.counters["delta_B"] = static_cast<double>(deltaSize);
  char line[256];
  std::snprintf(line, sizeof line,
                "%-16s %-20s %7.3f s (fastest %.3f, CPU %.3f s)  %6.1f MB/s  peak %6.1f MiB  delta %llu bytes",
                editNames[edits], what, run.seconds, run.fastest, run.cpuSeconds, mb / run.seconds, peak,
                static_cast<unsigned long long>(deltaSize));
  std::printf("%s\n", line);
  summary.emplace_back(line);
}

// The reference's line, and ours against it: "met" means each ratio within its goal. The
// patchers apply one delta: then the sizes are not compared.
void reportReference(benchmark::State& state, Edits edits, const Run& ours, uint64_t ourSize, const Run& ref,
                     uint64_t refSize, bool sameDelta = false) {
  const double peak = static_cast<double>(ref.peakKiB) / 1024;
  char sizes[64] = "";
  if (!sameDelta)
    std::snprintf(sizes, sizeof sizes, "%.3fx its size, ", static_cast<double>(ourSize) / static_cast<double>(refSize));
  char line[320];
  std::snprintf(line, sizeof line,
                "%-16s %-20s %7.3f s (fastest %.3f, CPU %.3f s)  peak %6.1f MiB  delta %llu bytes: ours %s%.2fx its "
                "time, %.2fx its CPU, %.2fx its memory",
                editNames[edits], "reference", ref.seconds, ref.fastest, ref.cpuSeconds, peak,
                static_cast<unsigned long long>(refSize), sizes, ours.seconds / ref.seconds,
                ours.cpuSeconds / ref.cpuSeconds, static_cast<double>(ours.peakKiB) / static_cast<double>(ref.peakKiB));
  std::printf("%s\n", line);
  summary.emplace_back(line);
  state.counters["ref_s"] = ref.seconds;
  state.counters["ref_peak_MiB"] = peak;
  state.counters["ref_delta_B"] = static_cast<double>(refSize);
}

fs::path deltaPath(Edits edits, const char* suffix = "") {
  static const char* const names[kEditKinds] = {"delta", "delta-scattered", "delta-scene"};
  return benchDir() / (std::string(names[edits]) + suffix);
}

// Ours and the reference's alternating, each writing its own delta.
void runWriter(benchmark::State& state, Edits edits, bool check) {
  const Pair& p = pair(edits);
  const char* what = check ? "writer (with check)" : "writer (no check)";
  const char* suffix = check ? "" : "-d";
  std::vector<std::string> ours = {hdiffzPath, "-f", "-c-zstd-0", p.oldFile, p.newFile, deltaPath(edits, suffix)};
  if (!check) ours.insert(ours.begin() + 2, "-d");
  std::vector<std::vector<std::string>> programs = {ours};
  const fs::path theirs = deltaPath(edits, (std::string(suffix) + "-reference").c_str());
  if (!referenceDir.empty()) {
    std::vector<std::string> ref = ours;
    ref[0] = referenceDir + "/hdiffz";
    ref.insert(ref.begin() + 1, "-p-1");
    ref.back() = theirs;
    programs.push_back(ref);
  }
  for (auto _ : state) {
    const std::vector<Run> run = runAlternating(programs);
    for (const Run& r : run) {
      if (r.exitCode != 0) {
        state.SkipWithError(&r == &run[0] ? "hdiffz failed" : "the reference's hdiffz failed");
        return;
      }
    }
    const uint64_t size = fs::file_size(deltaPath(edits, suffix));
    report(state, edits, what, run[0], size);
    if (run.size() > 1) reportReference(state, edits, run[0], size, run[1], fs::file_size(theirs));
  }
}

void BM_Diff(benchmark::State& state, Edits edits) { runWriter(state, edits, true); }
void BM_DiffOnly(benchmark::State& state, Edits edits) { runWriter(state, edits, false); }

void BM_Patch(benchmark::State& state, Edits edits) {
  const Pair& p = pair(edits);
  if (!fs::exists(deltaPath(edits))) {
    state.SkipWithError("no delta: run the diff benchmark first");
    return;
  }
  std::vector<std::vector<std::string>> programs = {
      {hpatchzPath, "-f", p.oldFile, deltaPath(edits), benchDir() / "rebuilt"},
      {VORLANE_COPY_FLOOR, p.newFile, benchDir() / "copied"}};
  if (!referenceDir.empty())
    programs.push_back(
        {referenceDir + "/hpatchz", "-f", p.oldFile, deltaPath(edits), benchDir() / "rebuilt-reference"});
  for (auto _ : state) {
    const std::vector<Run> run = runAlternating(programs);
    for (size_t i = 0; i < run.size(); ++i) {
      if (run[i].exitCode != 0) {
        static const char* const failed[] = {"hpatchz failed", "the copy failed", "the reference's hpatchz failed"};
        state.SkipWithError(failed[i]);
        return;
      }
    }
    const uint64_t size = fs::file_size(deltaPath(edits));
    report(state, edits, "patcher", run[0], size);
    if (run.size() > 2) reportReference(state, edits, run[0], size, run[2], size, true);
    char line[256];
    std::snprintf(line, sizeof line,
                  "%-16s %-20s %7.3f s (fastest %.3f, CPU %.3f s): patcher %.2fx its time, %.2fx its CPU",
                  editNames[edits], "copy floor", run[1].seconds, run[1].fastest, run[1].cpuSeconds,
                  run[0].seconds / run[1].seconds, run[0].cpuSeconds / run[1].cpuSeconds);
    std::printf("%s\n", line);
    summary.emplace_back(line);
    state.counters["floor_s"] = run[1].seconds;
    state.counters["floor_cpu_s"] = run[1].cpuSeconds;
  }
  std::error_code ec;
  fs::remove(benchDir() / "copied", ec);
  if (!referenceDir.empty() && !sameContent(p.newFile, benchDir() / "rebuilt-reference"))
    state.SkipWithError("the reference's rebuilt file differs from the new one");
  fs::remove(benchDir() / "rebuilt-reference", ec);
  if (!sameContent(p.newFile, benchDir() / "rebuilt")) state.SkipWithError("rebuilt file differs from the new one");
}

BENCHMARK_CAPTURE(BM_Diff, small_edits, kSmallEdits)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiffOnly, small_edits, kSmallEdits)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Patch, small_edits, kSmallEdits)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Diff, scattered_edits, kScatteredEdits)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiffOnly, scattered_edits, kScatteredEdits)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Patch, scattered_edits, kScatteredEdits)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Diff, scene_file, kSceneFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiffOnly, scene_file, kSceneFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Patch, scene_file, kSceneFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (const char* mb = std::getenv("VORLANE_HDIFF_BENCH_MB")) sizeMb = std::strtoull(mb, nullptr, 10);
  if (const char* path = std::getenv("VORLANE_HDIFFZ")) hdiffzPath = path;
  if (const char* path = std::getenv("VORLANE_HPATCHZ")) hpatchzPath = path;
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--size_mb=", 10) == 0) {
      sizeMb = std::strtoull(argv[i] + 10, nullptr, 10);
    } else if (std::strncmp(argv[i], "--reference=", 12) == 0) {
      referenceDir = argv[i] + 12;
    } else if (std::strncmp(argv[i], "--runs=", 7) == 0) {
      runs = std::max(1, std::atoi(argv[i] + 7));
    } else {
      std::fprintf(stderr,
                   "unknown argument %s (use --size_mb=N, --runs=N, --reference=DIR or the benchmark's own flags)\n",
                   argv[i]);
      return 1;
    }
  }
  if (sizeMb == 0) sizeMb = 1;
  if (referenceDir.empty()) {
    std::printf("reference: not run (no --reference=DIR)\n");
  } else if (!fs::exists(referenceDir + "/hdiffz") || !fs::exists(referenceDir + "/hpatchz")) {
    std::printf("reference: not run (%s has no hdiffz and hpatchz)\n", referenceDir.c_str());
    referenceDir.clear();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%llu MB pairs, %d runs each:\n", static_cast<unsigned long long>(sizeMb), runs);
  for (const std::string& line : summary) std::printf("  %s\n", line.c_str());
  std::error_code ec;
  if (madeDir && removeDir) fs::remove_all(benchDir(), ec);
  return 0;
}
