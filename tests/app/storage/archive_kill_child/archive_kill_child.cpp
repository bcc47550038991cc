// Unpacks an archive into a folder: the child that the extractor's kill test kills midway.
//
//   archive_kill_child <archive> <folder>

#include <QCoreApplication>

#include <cstdio>
#include <exception>

#include "app/storage/archive/archive_extractor.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: archive_kill_child <archive> <folder>\n");
    return 2;
  }
  try {
    vorlane::ArchiveExtractor::extract(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
