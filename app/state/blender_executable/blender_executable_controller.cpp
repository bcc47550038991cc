/*
 * Finds a Blender program, runs it to learn its version and publishes the outcome as one state.
 * Detection starts by itself once the local settings are loaded; after that,
 * selectExecutablePath() leads either to setAutoFind() or, through checkPicked(), to
 * setExecutablePath(), and these two also update the stored choice. The static search functions
 * touch no holder state, so both the detection and the user's requests can share them. Coroutines
 * that publish hold a WorkGuard from before their first wait and test it afterwards, which drops
 * results that come too late.
 */
#include "app/state/blender_executable/blender_executable_controller.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include "app/platform/file_picker.h"
#include "app/platform/program_run.h"
#include "app/state/blender_executable/helpers.h"
#include "app/state/platform/blender_search_provider.h"
#include "app/state/platform/file_picker_provider.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace blender_executable {
namespace {

Logger& log() { return Logger::get("blender_executable_controller"); }

// Tests the owner, group and other bits together: mode 0755 leaves 0111 and passes, 0644 leaves 0
// and fails. A file that cannot be examined counts as not executable. stat() follows links, so a
// linked program is judged by its target.
bool hasAnExecuteBit(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return false;
  return (info.st_mode & 0111) != 0;
}

}  // namespace
}  // namespace blender_executable

BlenderExecutableState BlenderExecutableStateController::build() {
  // Shared by the settings listener and the deferred read below; whichever finds loaded settings
  // first starts the detection, and the flag turns the other away.
  const auto start = [this](const LocalSettingsState& settings) {
    guardedCall("blender executable follows settings", [&] {
      const auto* s = settings.loaded();
      // Only the first settled settings count; later ones (our own writes among them) do not.
      if (!s || startedDetection_ || !state().isUninitialized()) return;
      // Set before the launch, so a settings change that arrives while the detection is still
      // waiting cannot start a second one.
      startedDetection_ = true;
      launch(restoreOrSearch(this, guard(), s->blenderExecutablePath, s->blenderExecutableVersion),
             "blender executable detection");
    });
  };
  ref().listen(localSettingsStateProvider,
               [start](const LocalSettingsState&, const LocalSettingsState& next) { start(next); });
  // Settings read before this holder was made send no change: take them on the loop instead.
  if (ref().read(localSettingsStateProvider).loaded()) {
    later("blender executable follows settings", [this, start] { start(ref().read(localSettingsStateProvider)); });
  }
  // Both start and restoreOrSearch() test for this variant; with any other first value the
  // detection would never run.
  return BlenderExecutableState::uninitialized();
}

QCoro::Task<> BlenderExecutableStateController::restoreOrSearch(BlenderExecutableStateController* self,
                                                                state::WorkGuard guard,
                                                                std::optional<std::string> storedPath,
                                                                std::optional<SemVer> storedVersion) {
  // Roots and limits are read before the first wait; after it, self may be used only once the
  // guard has been tested.
  const BlenderSearchRoots roots = self->ref().read(blenderSearchRootsProvider);
  const BlenderRunLimits limits = self->ref().read(blenderRunLimitsProvider);
  BlenderExecutableState next = BlenderExecutableState::notFound();
  try {
    // Both halves are needed: a stored path without a version is treated as no choice and leads to
    // a search.
    if (storedPath && storedVersion) {
      const std::optional<QString> folder = co_await getBlenderAddonsPath(
          QString::fromStdString(*storedPath), roots.home, limits.version, RunPriority::Background);
      // The version published is the stored one; only the folder comes from the fresh run. A
      // program that prints no version stays selected without a folder, while one that cannot be
      // run ends in the catch below as notFound.
      next = BlenderExecutableState::userSelected(*storedPath, *storedVersion,
                                                  folder ? std::optional(folder->toStdString()) : std::nullopt);
    } else {
      // The search has run the program once already: its version names the add-ons folder.
      const BlenderExecutableSearch found =
          co_await getBlenderExecutablePath(roots, limits.version, RunPriority::Background);
      if (found.first && found.second) {
        next = BlenderExecutableState::autoFound(found.first->toStdString(), *found.second,
                                                 blenderAddonsFolder(roots.home, *found.second).toStdString());
      }
    }
  } catch (const std::exception& e) {
    // A Blender that no longer runs leaves no holder waiting: the user can still pick another.
    blender_executable::log().severe(std::string("Blender detection failed: ") + e.what());
    next = BlenderExecutableState::notFound();
  }
  // The guard comes first, because self must not be touched once it has expired. The second test
  // lets a choice the user made during the wait stand instead of being overwritten by this older
  // detection.
  if (guard.expired() || !self->state().isUninitialized()) co_return;
  self->setState(std::move(next));
}

QCoro::Task<QStringList> BlenderExecutableStateController::blenderCandidates(BlenderSearchRoots roots,
                                                                             std::chrono::milliseconds timeout) {
  QStringList candidates = fixedBlenderCandidates(roots);
  const QStringList indexed = co_await indexedBlenderPrograms(roots, timeout);
  // Appends only what is not listed yet: fixed places A and B with indexed programs B and C give
  // A, B, C, so a program is not tested twice and the fixed places keep precedence.
  for (const QString& program : indexed) {
    if (!candidates.contains(program)) candidates.append(program);
  }
  co_return QStringList(candidates);
}

QCoro::Task<BlenderExecutableSearch> BlenderExecutableStateController::getBlenderExecutablePath(
    BlenderSearchRoots roots, std::chrono::milliseconds timeout, RunPriority priority) {
  // The index is asked before any candidate is tested.
  const QStringList candidates = co_await blenderCandidates(roots, timeout);
  blender_executable::log().finer("Searching for blender executable at: " +
                                  candidates.join(QStringLiteral(", ")).toStdString());
  std::optional<QString> path;
  for (const QString& candidate : candidates) {
    // Directories must be dropped here, since they usually carry execute bits and would pass the
    // next test.
    if (!QFileInfo(candidate).isFile()) continue;
    blender_executable::log().finer("Found blender executable at " + candidate.toStdString());
    if (blender_executable::hasAnExecuteBit(candidate)) {
      path = candidate;
      break;
    }
  }
  // Only the chosen candidate is run. Without one, both halves of the result are empty; a
  // candidate that reports no version gives a path alone, which the callers treat as notFound.
  const std::optional<SemVer> version = co_await getBlenderVersion(path, timeout, priority);
  co_return BlenderExecutableSearch(path, version);
}

// None means there was no path or no readable version; a failed run is not turned into none but
// raises through to the caller.
QCoro::Task<std::optional<SemVer>> BlenderExecutableStateController::getBlenderVersion(
    std::optional<QString> path, std::chrono::milliseconds timeout, RunPriority priority) {
  if (!path) co_return std::nullopt;
  const QStringList arguments{QStringLiteral("--version")};
  const QString output = co_await BlenderExecutableHelpers::runBlender(*path, arguments, timeout, priority);
  blender_executable::log().info(output.toStdString());
  std::optional<SemVer> version = BlenderExecutableHelpers::blenderVersionFromOutput(output);
  co_return std::optional<SemVer>(version);
}

// Starts the program to learn its version. Callers that already have one use blenderAddonsFolder()
// directly and spare a second run.
QCoro::Task<std::optional<QString>> BlenderExecutableStateController::getBlenderAddonsPath(
    QString path, QString home, std::chrono::milliseconds timeout, RunPriority priority) {
  const std::optional<SemVer> version = co_await getBlenderVersion(path, timeout, priority);
  if (!version) co_return std::nullopt;
  co_return std::optional<QString>(blenderAddonsFolder(home, *version));
}

// For example, "/System/Volumes/Data/Applications/Blender.app" first gains
// "/Contents/MacOS/blender" and then loses the volume prefix, giving
// "/Applications/Blender.app/Contents/MacOS/blender".
QString BlenderExecutableStateController::pickedProgramPath(QString picked) {
  if (picked.endsWith(QStringLiteral(".app"))) picked += QStringLiteral("/Contents/MacOS/blender");
  // Only the system volume's data prefix goes: cutting before any inner "/Applications" would
  // turn a bundle on another volume into a different program.
  static const QString dataVolume = QStringLiteral("/System/Volumes/Data");
  // The slash in the test keeps a folder such as "/System/Volumes/Database" untouched. Only the
  // prefix's own length is cut, so the result still begins with a slash and remains absolute, as
  // setExecutablePath() requires.
  if (picked.startsWith(dataVolume + QLatin1Char('/'))) picked = picked.mid(dataVolume.size());
  return picked;
}

QCoro::Task<> BlenderExecutableStateController::selectExecutablePath(BlenderPathDialog askDialog,
                                                                     BlenderPathRejected rejected) {
  const state::WorkGuard guard = this->guard();
  const std::optional<bool> manual = co_await askDialog();
  if (guard.expired()) co_return;
  // No answer goes the same way as "Auto": a new search, with the stored choice cleared.
  if (!manual || !*manual) {
    co_await setAutoFind();
    co_return;
  }
  auto picker = ref().read(filePickerProvider);
  if (!picker) throw std::runtime_error("no file picker");
#if defined(Q_OS_MACOS)
  const QStringList filters{QStringLiteral("Applications (*.app)")};
#else
  const QStringList filters;
#endif
  const std::optional<QString> picked = co_await picker->pickFile(QStringLiteral("Set Blender Path"), filters);
  // Closing the picker without a file leaves both the state and the stored choice as they were.
  if (guard.expired() || !picked) co_return;
  // The check is launched rather than awaited, so this task ends with the pick; the outcome
  // arrives through the state and the rejected callback.
  launch(checkPicked(this, guard, pickedProgramPath(*picked), std::move(rejected)), "set blender executable");
}

QCoro::Task<> BlenderExecutableStateController::checkPicked(BlenderExecutableStateController* self,
                                                            state::WorkGuard guard, QString path,
                                                            BlenderPathRejected rejected) {
  const std::optional<std::string> reason = co_await self->setExecutablePath(std::move(path));
  // The callback is optional and may belong to something that ended during the run, hence both
  // tests before it is called.
  if (reason && rejected && !guard.expired()) rejected(*reason);
}

QCoro::Task<> BlenderExecutableStateController::setAutoFind() {
  const state::WorkGuard guard = this->guard();
  const BlenderSearchRoots roots = ref().read(blenderSearchRootsProvider);
  const BlenderRunLimits limits = ref().read(blenderRunLimitsProvider);
  // Stays notFound when the search raises or lacks a path or version, so each of these ends in the
  // same published state.
  BlenderExecutableState next = BlenderExecutableState::notFound();
  try {
    const BlenderExecutableSearch found = co_await getBlenderExecutablePath(roots, limits.version);
    if (found.first && found.second) {
      next = BlenderExecutableState::autoFound(found.first->toStdString(), *found.second,
                                               blenderAddonsFolder(roots.home, *found.second).toStdString());
    }
  } catch (const std::exception& e) {
    blender_executable::log().severe(std::string("Blender search failed: ") + e.what());
  }
  if (guard.expired()) co_return;
  setState(std::move(next));
  // Cleared even after a successful search: a found program is not stored, so the next start
  // searches again.
  launch(ref().notifier(localSettingsStateProvider).setBlenderExecutable(std::nullopt, std::nullopt),
         "clear blender executable");
}

QCoro::Task<std::optional<std::string>> BlenderExecutableStateController::setExecutablePath(QString path) {
  const state::WorkGuard guard = this->guard();
  const std::chrono::milliseconds timeout = ref().read(blenderRunLimitsProvider).version;
  const QString home = ref().read(blenderSearchRootsProvider).home;
  std::optional<SemVer> version;
  std::optional<QString> folder;
  // This text serves both a relative path, which is never run, and a program whose output names no
  // version; a failed run replaces it.
  std::string reason = path.toStdString() + " is not Blender: it reports no Blender version.";
  // A relative name would be looked up on PATH: only the picked file itself is run.
  if (QDir::isAbsolutePath(path)) {
    try {
      version = co_await getBlenderVersion(path, timeout);
      if (version) folder = blenderAddonsFolder(home, *version);
    } catch (const std::exception& e) {
      blender_executable::log().warning(std::string("Blender check failed: ") + e.what());
      // The version may already be set if the folder step raised; clearing it sends the failure
      // into the refusal branch below.
      version.reset();
      reason = path.toStdString() + " could not be run as Blender.";
    }
  }
  // None here means only that nobody is left to tell, not that the program was accepted.
  if (guard.expired()) co_return std::nullopt;
  auto& settings = ref().notifier(localSettingsStateProvider);
  if (!version) {
    // A refusal also drops the Blender used before, in the state and in the settings alike.
    setState(BlenderExecutableState::notFound());
    launch(settings.setBlenderExecutable(std::nullopt, std::nullopt), "clear blender executable");
    co_return std::optional<std::string>(std::move(reason));
  }
  // The range is not tested here: a Blender 4.2.0 is published and stored, and versionValid() then
  // answers false for it.
  setState(BlenderExecutableState::userSelected(path.toStdString(), *version,
                                                folder ? std::optional(folder->toStdString()) : std::nullopt));
  launch(settings.setBlenderExecutable(path.toStdString(), *version), "store blender executable");
  co_return std::nullopt;
}

const state::NotifierProvider<BlenderExecutableStateController> blenderExecutableControllerProvider(
    "blenderExecutableControllerProvider", state::Lifetime::KeepAlive);

}  // namespace vorlane
