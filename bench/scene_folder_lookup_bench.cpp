// A scene-folder lookup over a scenes root of 10,000 files and 200 manifests, against
// `find <root> -name scene.yaml` on the same tree in the same run, and the longest stall of the UI
// loop while lookups run.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/storage/dep_files.h"
#include "bench/support/bench_smoke.h"
#include "tests/support/run_task.h"

using namespace vorlane;

namespace {

const int kFiles = bench::fullOrSmoke(10000, 500);
const int kManifests = bench::fullOrSmoke(200, 20);
const int kRuns = bench::fullOrSmoke(7, 1);

void writeFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
  f.write(content);
}

// 200 scene folders, some nested two deep, each with its manifest, a scene file and capture and
// texture files, 10,000 files in all.
void buildTree(const QString& root) {
  int written = 0;
  const int perFolder = kFiles / kManifests;
  for (int s = 0; s < kManifests; ++s) {
    const QString folder = root + (s % 3 == 0 ? QStringLiteral("/archive/%1/Scene %2").arg(s % 7).arg(s)
                                              : QStringLiteral("/Scene %1").arg(s));
    writeFile(folder + "/scene.yaml",
              QStringLiteral("composable_uid: \"c-%1\"\nversion_uid: \"cv-%1\"\nversion: \"0.0.1\"").arg(s).toUtf8());
    writeFile(folder + "/scene.blend", "blend");
    written += 2;
    for (int f = 2; f < perFolder; ++f, ++written) {
      const char* sub = f % 3 == 0 ? "/textures/" : f % 3 == 1 ? "/light_captures/" : "/environment_captures/";
      writeFile(folder + sub + QStringLiteral("file_%1.bin").arg(f), "x");
    }
  }
  std::printf("tree: %d files, %d manifests\n", written, kManifests);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir tmp;
  const QString root = tmp.filePath("scenes");
  buildTree(root);
  const DepFiles::Folders folders{tmp.filePath("deps") + "/", root};

  // The loop's longest gap between 1 ms ticks while lookups run.
  QElapsedTimer tick;
  qint64 longestGapMs = 0;
  QTimer ticker;
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] { longestGapMs = std::max(longestGapMs, tick.restart()); });

  std::vector<double> lookupMs, findMs;
  for (int run = 0; run < kRuns; ++run) {
    // A uid that no manifest names: every manifest is read.
    tick.start();
    ticker.start();
    QElapsedTimer t;
    t.start();
    const auto folder = fakes::runTask(DepFiles::getBlendSceneFolderByVersionUid(folders, "cv-none"));
    lookupMs.push_back(t.nsecsElapsed() / 1e6);
    ticker.stop();
    if (folder) return 1;

    QProcess find;
    t.restart();
    find.start("find", {root, "-name", "scene.yaml"});
    find.waitForFinished(-1);
    findMs.push_back(t.nsecsElapsed() / 1e6);
    if (find.readAllStandardOutput().count('\n') != kManifests) {
      std::fprintf(stderr, "find listed another count\n");
      return 1;
    }
  }
  const double lookup = median(lookupMs), findTime = median(findMs);
  std::printf("lookup (list + read + parse every manifest): median %.2f ms over %d runs\n", lookup, kRuns);
  std::printf("find -name scene.yaml:                        median %.2f ms over %d runs\n", findTime, kRuns);
  std::printf("ratio lookup / find: %.2fx (expected <= 2x)\n", lookup / findTime);
  std::printf("longest UI-loop gap during lookups: %lld ms (expected <= 16 ms)\n",
              static_cast<long long>(longestGapMs));
  return 0;
}
