// Copies a file into place: the child that the copy's kill test kills midway.
//
//   into_place_child <source> <target> [<list folder>]

#include <QCoreApplication>

#include <cstdio>
#include <exception>

#include "app/storage/file_into_place.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: into_place_child <source> <target> [<list folder>]\n");
    return 2;
  }
  try {
    vorlane::copyIntoPlace(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                           argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
