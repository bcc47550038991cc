#pragma once

// One holder per composable id turns scenes saved in Blender into the next content of their
// version: tar of the scene folder, delta against the archive of the base content, upload slot,
// upload, version update. The steps publish the busy states and failures into the version's own
// holder, which may be discarded while a save runs; the add-ons hear each stage once, and a failed
// save ends in one notice, the building failure. It lives for the run, so a save goes on while
// nothing shows it.
//
// The folder tarred is the one whose manifest names the base version (the composable's only when
// none does; two fail the save). The delta is uploaded from the temporary folder and enters the
// dependencies folder under its checksum only once the service has answered the update, so a
// failed or killed save leaves no delta that no version names; its tar and delta in the temporary
// folder go whatever ends it. The new tar stays in the dependencies folder as the archive of the
// new content, so the next save needs no rebuild of the delta chain. A finished save leaves the
// holder on the base version's data with the new version's file flags and `wasLocalBuilding` set,
// until the service's own update of the version arrives.

#include <cstdint>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>
#include <QString>

#include "app/data_models/composables/composable.h"
#include "app/data_models/composables/composable_version.h"
#include "app/state/composables/composable_version_state.h"
#include "app/state/container.h"

namespace vorlane {

// Whether a save of the composable runs.
class ComposableVersionSaveController final : public state::StateHolder<bool> {
 public:
  explicit ComposableVersionSaveController(std::int64_t composableId) : composableId_(composableId) {}
  std::int64_t composableId() const { return composableId_; }

  // A Blender scene saved by an add-on becomes the next content of `version`; failures end in the
  // version holder's state, not in the caller. One save per composable runs at a time: a save during
  // a run waits, and the saves that wait coalesce into one.
  QCoro::Task<> updateBlendScene(std::string finalChecksum, Composable composable, ComposableVersion version);
  // The upload of a save's delta and the version update, ending on `synced` (the base version's,
  // prepared by the caller); answers the updated version, or records the failure and raises it.
  QCoro::Task<ComposableVersion> updateComposableVersion(cv_state::Synced synced, Composable composable,
                                                         std::string deltaChecksum, QString deltaPath,
                                                         std::string newFinalChecksum);
  // One progress report of that upload, eased into the version holder's `updating` state a tenth
  // of the gap per frame.
  QCoro::Task<> smoothUploadProgress(double progress, ComposableVersion base);

  struct Lane;

 protected:
  bool build() override;

 private:
  std::int64_t composableId_;
  // Shared with the runs, which may end after the holder.
  std::shared_ptr<Lane> lane_;
};

// Kept for the run, like the saves.
extern const state::NotifierFamily<ComposableVersionSaveController, std::int64_t>
    composableVersionSaveControllerProvider;

}  // namespace vorlane
