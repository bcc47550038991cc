// The extraction as the child program the application would start for it: the extractor and
// libarchive, without the application library, so that its start costs what a small program's
// does. `<archive> <folder> <seconds-file>` unpacks and writes its in-process seconds; `--idle`
// ends at once, the cost of starting the program alone.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>

#include "app/storage/archive/archive_extractor.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--idle") == 0) return 0;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <archive> <folder> <seconds-file> | --idle\n", argv[0]);
    return 2;
  }
  try {
    const auto start = std::chrono::steady_clock::now();
    vorlane::ArchiveExtractor::extract(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    std::ofstream(argv[3]) << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
