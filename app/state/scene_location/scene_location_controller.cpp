/*
 * Holds the default scene folder and keeps it in step with the local settings. Settings flow in
 * through the listener set up in build(), and fromSettings() maps them to a location. A user's
 * choice flows out: the setters publish the new folder at once and hand it to the settings
 * controller, whose change then comes back through the same listener. The stored path, present or
 * absent, therefore decides in the end between userSelected and auto_.
 */
#include "app/state/scene_location/scene_location_controller.h"

#include "app/platform/folder_picker.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/folder_picker_provider.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"
#include "app/utils/text_form.h"

namespace vorlane {

namespace scene_location {
namespace {
Logger& log() { return Logger::get("scene_location_controller"); }
}  // namespace
}  // namespace scene_location

std::string SceneLocationState::toString() const {
  switch (kind) {
    case Kind::auto_:
      return text::TextForm("SceneLocationState.auto")
          .field("defaultSceneLocationPath", defaultSceneLocationPath)
          .str();
    case Kind::userSelected:
      return text::TextForm("SceneLocationState.userSelected")
          .field("defaultSceneLocationPath", defaultSceneLocationPath)
          .str();
    default:
      return "SceneLocationState.uninitialized()";
  }
}

SceneLocationState SceneLocationStateController::build() {
  ref().listen(localSettingsStateProvider, [this](const LocalSettingsState&, const LocalSettingsState& next) {
    guardedCall("scene location follows settings", [&] {
      // Settings that are not loaded give no value, and the current location then stays instead of
      // falling back to uninitialized.
      if (std::optional<SceneLocationState> s = fromSettings(next)) setState(std::move(*s));
    });
  });
  // Settings loaded before this holder was first read send no change: start from them.
  return fromSettings(ref().read(localSettingsStateProvider)).value_or(SceneLocationState{});
}

// A stored path wins and gives userSelected; without one the folder from scenesFolderProvider
// gives auto_. None means the settings are not loaded yet.
std::optional<SceneLocationState> SceneLocationStateController::fromSettings(const LocalSettingsState& settings) {
  const auto* s = settings.loaded();
  if (!s) return std::nullopt;
  if (s->sceneLocationPath) return SceneLocationState{SceneLocationState::Kind::userSelected, *s->sceneLocationPath};
  const QString folder = ref().read(scenesFolderProvider);
  scene_location::log().info("scenePath: " + folder.toStdString());
  return SceneLocationState{SceneLocationState::Kind::auto_, folder.toStdString()};
}

QCoro::Task<> SceneLocationStateController::selectSceneDefaultLocation(SceneLocationDialog askDialog) {
  // Taken before the first wait, because the holder can go away while the dialog or the folder
  // picker is open. It must be tested after each of those waits, before ref() or state() is used
  // again.
  const state::WorkGuard guard = this->guard();
  const std::optional<bool> manual = co_await askDialog();
  if (guard.expired()) co_return;
  // A dismissed dialog keeps the current choice.
  if (!manual) co_return;
  if (!*manual) {
    co_await setAutoDefaultSceneLocation();
    co_return;
  }
  auto picker = ref().read(folderPickerProvider);
  // Surfaces in the task returned to the caller, and only after "Manual" was answered; "Auto"
  // needs no picker.
  if (!picker) throw std::runtime_error("no folder picker");
  const std::optional<QString> folder = co_await picker->pickFolder(
      QStringLiteral("Set Default Scene Location"), QString::fromStdString(state().defaultSceneLocationPath));
  // No folder from the picker leaves both the location and the settings untouched.
  if (guard.expired() || !folder) co_return;
  launch(setSceneDefaultLocation(folder->toStdString()), "set scene location");
}

QCoro::Task<> SceneLocationStateController::setAutoDefaultSceneLocation() {
  const QString folder = ref().read(scenesFolderProvider);
  // Published before the settings change. With the path cleared, the listener works out the same
  // auto_ location again.
  setState({SceneLocationState::Kind::auto_, folder.toStdString()});
  launch(ref().notifier(localSettingsStateProvider).setSceneDefaultLocation(std::nullopt), "clear scene location");
  co_return;
}

QCoro::Task<> SceneLocationStateController::setSceneDefaultLocation(std::string path) {
  // The kind is kept on purpose of the round trip: a folder picked while on auto_ first shows as
  // auto_ with the new path, and turns userSelected when the settings change below reaches the
  // listener. While uninitialized nothing is published here.
  if (state().kind != SceneLocationState::Kind::uninitialized) setState({state().kind, path});
  launch(ref().notifier(localSettingsStateProvider).setSceneDefaultLocation(path), "store scene location");
  co_return;
}

const state::NotifierProvider<SceneLocationStateController> sceneLocationControllerProvider(
    "sceneLocationControllerProvider", state::Lifetime::KeepAlive);

}  // namespace vorlane
