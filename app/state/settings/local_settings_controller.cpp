/*
 * Keeps the local settings in memory and mirrors them as one JSON text in the preferences store.
 * build() returns at once and load() publishes the stored settings or the defaults a little later.
 * From then on each setter goes through change(), which copies the settings, edits the copy,
 * publishes it and stores the whole text. A setter called before settings are loaded fails instead
 * of overwriting what is stored.
 */
#include "app/state/settings/local_settings_controller.h"

#include <exception>
#include <stdexcept>

#include "app/platform/preferences_store.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace local_settings {
namespace {
Logger& log() { return Logger::get("local_settings_controller"); }
}  // namespace
}  // namespace local_settings

LocalSettingsState LocalSettingsController::build() {
  // Loading completes on the loop, after the holders created in the same frame (the scene
  // location follows changes only) have subscribed.
  later("local settings load", [this] { load(); });
  return LocalSettingsState();
}

void LocalSettingsController::load() {
  local_settings::log().finer("Initializing local settings");
  auto prefs = ref().read(preferencesProvider);
  const std::optional<std::string> stored = prefs->getString(kKey);
  // First run: the defaults are published but not written, so the key stays absent until the first
  // change().
  if (!stored) {
    local_settings::log().finer("loading from default");
    setState(LocalSettingsState::defaults());
  } else {
    local_settings::log().finer("loading from preferences");
    try {
      LocalSettingsState read = LocalSettingsState::fromJson(json::parse(*stored, "LocalSettingsState"));
      // A stored "uninitialized" holds no settings and would refuse every change, run after run.
      if (!read.loaded()) {
        // Thrown only to reach the handler below, so that this case is backed up and replaced like
        // text that does not parse.
        throw JsonReadError("runtimeType", "LocalSettingsState", "stored settings are " + read.toString());
      }
      setState(read);
    } catch (const std::exception& e) {
      // One bad value must not disable the settings for good: keep the text aside and go on
      // with the defaults.
      local_settings::log().severe("unreadable local settings, kept under " + std::string(kBackupKey) +
                                   ", loading defaults: " + e.what());
      reportUncaught(std::current_exception(), "local settings load");
      // Only the backup is written here. kKey holds the unreadable text until the next change()
      // replaces it, so a restart before that comes through here again. A later unreadable text
      // overwrites the earlier backup.
      prefs->setString(kBackupKey, *stored);
      setState(LocalSettingsState::defaults());
    }
  }
  local_settings::log().finer("done initialize");
}

// The one way settings are edited after loading; a setter that bypassed it would not be stored.
template <typename Change>
void LocalSettingsController::change(Change&& apply) {
  const auto* current = state().loaded();
  // The setters are coroutines, so their caller meets this exception when awaiting the task, not
  // at the call itself.
  if (!current) throw std::logic_error("unhandled " + state().toString());
  // Edited as a copy, so if the edit throws, the published settings stay whole.
  LocalSettingsStateInitialized next = *current;
  apply(next);
  setState(next);
  // Written after publishing and taken from state(), so the stored text is that of the published
  // settings.
  ref().read(preferencesProvider)->setString(kKey, state().toJson().dump());
}

QCoro::Task<> LocalSettingsController::addUserDownloadedComposable(std::string versionUid) {
  change([&](LocalSettingsStateInitialized& s) { s.userDownloadedComposables.push_back(versionUid); });
  co_return;
}

QCoro::Task<> LocalSettingsController::setForceStripeLivemode(bool value) {
  local_settings::log().finer(std::string("setForceStripeLivemode ") + (value ? "true" : "false"));
  change([&](LocalSettingsStateInitialized& s) { s.forceStripeLivemode = value; });
  co_return;
}

// No path clears the stored one, which sends the scene location back to the automatic folder.
QCoro::Task<> LocalSettingsController::setSceneDefaultLocation(std::optional<std::string> path) {
  local_settings::log().finer("setSceneDefaultLocation " + path.value_or("null"));
  change([&](LocalSettingsStateInitialized& s) { s.sceneLocationPath = path; });
  co_return;
}

QCoro::Task<> LocalSettingsController::setBlenderExecutable(std::optional<std::string> path,
                                                            std::optional<SemVer> version) {
  local_settings::log().finer("setBlenderExecutable " + path.value_or("null"));
  // Path and version change in one edit, so listeners and the stored text do not see a new path
  // paired with the old version.
  change([&](LocalSettingsStateInitialized& s) {
    s.blenderExecutablePath = path;
    s.blenderExecutableVersion = version;
  });
  co_return;
}

const state::NotifierProvider<LocalSettingsController> localSettingsStateProvider("localSettingsStateProvider",
                                                                                  state::Lifetime::KeepAlive);

}  // namespace vorlane
