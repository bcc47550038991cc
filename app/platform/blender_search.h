#pragma once

// Where Blender is looked for on this platform, and the per-user add-ons folder of a Blender
// version. The roots are injectable so a search can run over a folder tree of a test's own.

#include <QString>
#include <QStringList>

#include <chrono>

#include <QCoro/QCoroTask>

#include "app/data_models/common/sem_ver.h"

namespace vorlane {

struct BlenderSearchRoots {
  QString root;  // prefix of the system folders: "" for the real file system
  QString home;  // the user's home folder (HOME)
  QString path;  // the program search path (PATH)

  static BlenderSearchRoots current();
  bool operator==(const BlenderSearchRoots&) const = default;
};

// The install places tested first: the system and the user Applications folders.
QStringList fixedBlenderCandidates(const BlenderSearchRoots& roots);

// The desktop index's Blender programs in the order it lists them. On macOS the Spotlight query
// for Blender's bundle identifier (each bundle's program); elsewhere `blender` on PATH and in the
// usual program folders. A query that cannot start fails with ProgramRunError.
QCoro::Task<QStringList> indexedBlenderPrograms(BlenderSearchRoots roots, std::chrono::milliseconds timeout);

// The bundle path lines of an index query, each with the bundle's program appended.
QStringList bundleProgramsFromQueryOutput(const QString& output);

// The per-user add-ons folder of a Blender version (major.minor).
QString blenderAddonsFolder(const QString& home, const SemVer& version);

}  // namespace vorlane
