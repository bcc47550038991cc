/*
 * Builds the paths at which a Blender program may lie, and the add-ons folder of a given version.
 * Callers pass the folder prefixes and the search path in BlenderSearchRoots, which current()
 * fills from the environment. On macOS the indexed search runs a query and turns its output lines
 * into program paths; elsewhere it joins paths from PATH, fixed folders and /opt. The results are
 * candidates only: nothing here tests that a program exists at them.
 */
#include "app/platform/blender_search.h"

#include <QDir>
#include <QProcessEnvironment>

#include "app/platform/program_run.h"

namespace vorlane {

namespace blender_search {
namespace {

constexpr char kBlenderBundleProgram[] = "Contents/MacOS/blender";

// An unset variable gives an empty string.
QString env(const char* name) { return QProcessEnvironment::systemEnvironment().value(QString::fromLatin1(name)); }

}  // namespace
}  // namespace blender_search

BlenderSearchRoots BlenderSearchRoots::current() {
  return BlenderSearchRoots{QString(), blender_search::env("HOME"), blender_search::env("PATH")};
}

QStringList fixedBlenderCandidates(const BlenderSearchRoots& roots) {
  return {roots.root + QStringLiteral("/Applications/Blender.app/Contents/MacOS/blender"),
          roots.home + QStringLiteral("/Applications/Blender.app/Contents/MacOS/blender")};
}

QStringList bundleProgramsFromQueryOutput(const QString& output) {
  QStringList programs;
  for (const QString& line : output.trimmed().split(QLatin1Char('\n'))) {
    // Empty output still splits into one empty line, which would otherwise become a path relative
    // to the current folder.
    if (line.isEmpty()) continue;
    programs.append(QDir(line).filePath(QString::fromLatin1(blender_search::kBlenderBundleProgram)));
  }
  return programs;
}

// The roots are taken by value so that they live in the coroutine while it is suspended.
QCoro::Task<QStringList> indexedBlenderPrograms(BlenderSearchRoots roots, std::chrono::milliseconds timeout) {
#if defined(Q_OS_MACOS)
  Q_UNUSED(roots);
  const QString query = QStringLiteral("kMDItemCFBundleIdentifier == \"org.blenderfoundation.blender\"");
  QString output;
  try {
    output = co_await runProgramForOutput(QStringLiteral("mdfind"), {query}, timeout);
  } catch (const ProgramRunError& e) {
    // The query's exit code does not matter; only a query that cannot start fails the search.
    if (std::string_view(e.what()).starts_with("could not start")) throw;
  }
  co_return bundleProgramsFromQueryOutput(output);
#else
  Q_UNUSED(timeout);
  QStringList programs;
  // Only absolute PATH entries: a relative one would run whatever lies in the current folder.
  for (const QString& dir : roots.path.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    if (QDir::isAbsolutePath(dir)) programs.append(QDir(dir).filePath(QStringLiteral("blender")));
  }
  // PATH entries are used as given; the system folders from here on take the root prefix.
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/snap/bin"}) {
    programs.append(roots.root + QString::fromLatin1(dir) + QStringLiteral("/blender"));
  }
  const QDir opt(roots.root + QStringLiteral("/opt"));
  // Sorted by name as text, so blender-4.10 comes before blender-4.2. A missing /opt adds nothing.
  for (const QString& name :
       opt.entryList({QStringLiteral("blender*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    programs.append(opt.filePath(name) + QStringLiteral("/blender"));
  }
  co_return programs;
#endif
}

QString blenderAddonsFolder(const QString& home, const SemVer& version) {
  // The patch number is left out: 4.2.1 gives "4.2".
  const QString majorMinor = QString::number(version.major) + QLatin1Char('.') + QString::number(version.minor);
#if defined(Q_OS_MACOS)
  return home + QStringLiteral("/Library/Application Support/Blender/") + majorMinor +
         QStringLiteral("/scripts/addons");
#else
  return home + QStringLiteral("/.config/blender/") + majorMinor + QStringLiteral("/scripts/addons");
#endif
}

}  // namespace vorlane
