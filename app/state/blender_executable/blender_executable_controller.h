#pragma once

// Decides which Blender the application works with: restores the user's earlier choice from the
// local settings, or searches the install places and the desktop index for an executable Blender
// and reads the version it reports. The user may pick a program of their own or ask for a new
// search at any time; the holder is the only writer of the stored choice.

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <QCoro/QCoroTask>

#include "app/platform/blender_search.h"
#include "app/platform/program_run.h"
#include "app/state/blender_executable/blender_executable_state.h"
#include "app/state/container.h"

namespace vorlane {

// Shows the "Set Blender Path" dialog: true for "Manual", false for "Auto", none when it was
// closed without an answer.
using BlenderPathDialog = std::function<QCoro::Task<std::optional<bool>>()>;

using BlenderExecutableSearch = std::pair<std::optional<QString>, std::optional<SemVer>>;

// Told why a picked program was refused (it is not Blender, or could not be run).
using BlenderPathRejected = std::function<void(const std::string& reason)>;

class BlenderExecutableStateController final : public state::StateHolder<BlenderExecutableState> {
 public:
  // The places tested, in order: the fixed ones, then the index's, each once.
  static QCoro::Task<QStringList> blenderCandidates(BlenderSearchRoots roots, std::chrono::milliseconds timeout);
  // The first existing candidate with an execute bit, and the version it reports. A Blender run
  // or an index query that fails raises ProgramRunError. The detection at start runs Blender in
  // the background; what the user asked for does not.
  static QCoro::Task<BlenderExecutableSearch> getBlenderExecutablePath(BlenderSearchRoots roots,
                                                                       std::chrono::milliseconds timeout,
                                                                       RunPriority priority = RunPriority::Normal);
  // Runs Blender with "--version"; none for no path or no version in the output.
  static QCoro::Task<std::optional<SemVer>> getBlenderVersion(std::optional<QString> path,
                                                              std::chrono::milliseconds timeout,
                                                              RunPriority priority = RunPriority::Normal);
  // The add-ons folder of the version the program reports now; none without one.
  static QCoro::Task<std::optional<QString>> getBlenderAddonsPath(QString path, QString home,
                                                                  std::chrono::milliseconds timeout,
                                                                  RunPriority priority = RunPriority::Normal);
  // The program of a picked file: a bundle's inner program, and a path through the system
  // volume's data folder as its usual one.
  static QString pickedProgramPath(QString picked);

  // `rejected` hears why a picked program was refused; the state is then `notFound`.
  QCoro::Task<> selectExecutablePath(BlenderPathDialog askDialog, BlenderPathRejected rejected = {});
  QCoro::Task<> setAutoFind();
  // Why the program was refused, none when it reported a version (in range or not).
  QCoro::Task<std::optional<std::string>> setExecutablePath(QString path);

 protected:
  BlenderExecutableState build() override;

 private:
  static QCoro::Task<> restoreOrSearch(BlenderExecutableStateController* self, state::WorkGuard guard,
                                       std::optional<std::string> storedPath, std::optional<SemVer> storedVersion);
  static QCoro::Task<> checkPicked(BlenderExecutableStateController* self, state::WorkGuard guard, QString path,
                                   BlenderPathRejected rejected);
  bool startedDetection_ = false;
};

extern const state::NotifierProvider<BlenderExecutableStateController> blenderExecutableControllerProvider;

}  // namespace vorlane
