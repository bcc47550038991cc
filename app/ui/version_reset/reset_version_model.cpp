/*
 * Drives the choice of another current version for a scene and the reset that follows. Completion
 * of the component starts a listener on the scene's state and two coroutines, one for the version
 * list and one for the local scene folder; each stores its result in the model's fields and calls
 * publish(), which rebuilds the whole view from them. A tap sets the choice, and setVersion()
 * starts a run that moves the scene folder to the backups, asks for the reset and moves the folder
 * back if that fails. Coroutines hold a bare model pointer, so they test the guard after waiting
 * and before touching it.
 */
#include "app/ui/version_reset/reset_version_model.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/rest/api_exception.h"
#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/dep_folders.h"
#include "app/state/composables/scene_backup.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/http_connection/plugin_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/storage/dep_files.h"
#include "app/storage/file_into_place.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace reset_version {
namespace {

Logger& dialogLog() { return Logger::get("reset_version_dialog"); }

// On a worker: the folder where a backup goes, or why it cannot go there.
void moveSceneFolder(QString from, QString to) { moveFolderIntoPlace(from, to); }

// The QPointer turns null when the item is destroyed, so this can be asked after a wait; an item
// without a window or hidden counts as not shown.
bool dialogShown(const QPointer<QQuickItem>& context) { return context && context->window() && context->isVisible(); }

}  // namespace
}  // namespace reset_version

// Defined here so that the header needs only the forward declaration; the shared_ptr to the vector
// allows the incomplete type there.
struct ResetVersionModel::Version {
  ComposableVersionPeekV2 peek;
};

ResetVersionModel::ResetVersionModel(QObject* parent) : ResetVersionKinds(parent) {}
ResetVersionModel::~ResetVersionModel() = default;

void ResetVersionModel::attach(state::Container&) {}

void ResetVersionModel::componentComplete() { startLoads(); }

// Only stores the id and signals. The loads read it once, on completion, so it has to be set
// before then.
void ResetVersionModel::setComposableId(qint64 id) {
  if (composableId_ == id) return;
  composableId_ = id;
  emit inputChanged();
}

void ResetVersionModel::startLoads() {
  if (!container_) return;
  state::Container& c = *container_;
  composableSub_ = c.listen(
      composableStateControllerProvider(composableId_), [this](const auto&, const auto&) { publish(); }, true);
  // An invalid updatedAt_ is passed on as no time at all, not as some default instant.
  LoadBehaviourNetworkFirstWebsocketEager eager;
  eager.feedDataSource = DataSource::Link;
  eager.peekUpdatedAt =
      updatedAt_.isValid() ? std::optional<Instant>(Instant::fromQDateTime(updatedAt_)) : std::nullopt;
  eager.skipCacheSet = false;
  eager.minUpdatedAtDifference = std::chrono::seconds(5);
  eager.minTimeSinceLoad = std::chrono::seconds(30);
  eager.maxCacheAge = std::chrono::seconds(120);
  c.notifier(composableStateControllerProvider(composableId_)).load(LoadBehaviour::networkFirstWebsocketEager(eager));

  // A backups folder that cannot be made is no backups folder: a later backup fails loudly.
  try {
    const QString folder = c.read(backupScenesFolderProvider);
    if (!folder.isEmpty()) backupsFolder_ = folder;
  } catch (const std::exception& e) {
    reset_version::dialogLog().warning(std::string("no backups folder: ") + e.what());
  }
  launch(loadVersions(this, guard(), container_, composableId_), "reset version: versions");
  launch(findSceneFolder(this, guard(), container_, composableUid_.toStdString()), "reset version: scene folder");
  publish();
}

// The shared_ptr to the client lives in the coroutine's frame and so lasts through the wait. The
// id comes as a parameter for the same reason: nothing is read from the model until the guard has
// been tested.
QCoro::Task<> ResetVersionModel::loadVersions(ResetVersionModel* self, state::WorkGuard alive,
                                              state::Container* container, std::int64_t id) {
  std::shared_ptr<ComposableApiClient> api = container->read(composableApiClientProvider);
  try {
    std::vector<ComposableVersionPeekV2> listed = co_await api->listVersions(id);
    if (alive.expired()) co_return;
    auto versions = std::make_shared<std::vector<Version>>();
    for (auto& v : listed) versions->push_back(Version{std::move(v)});
    self->versions_ = std::move(versions);
    self->versionsLoaded_ = true;
  } catch (...) {
    if (alive.expired()) co_return;
    self->versionsError_ = QString::fromStdString(errorTextOf(std::current_exception()));
    self->versionsLoaded_ = true;
    // The status is taken from this optional, not from the text, so a failure with an empty
    // message still shows as Failed and not as Ready.
    self->versionsFailure_ = self->versionsError_;
  }
  self->publish();
}

QCoro::Task<> ResetVersionModel::findSceneFolder(ResetVersionModel* self, state::WorkGuard alive,
                                                 state::Container* container, std::string uid) {
  DepFiles::Folders folders = depFoldersOf(*container);
  std::optional<QString> folder;
  try {
    folder = co_await DepFiles::getBlendSceneFolderByComposableUid(std::move(uid), std::move(folders));
  } catch (const std::exception& e) {
    reset_version::dialogLog().warning(std::string("scene folder lookup failed: ") + e.what());
  }
  if (alive.expired()) co_return;
  self->sceneFolder_ = folder;
  // Set also when no folder was found: it tells a finished lookup from a pending one, and
  // canSetVersion waits for it. Otherwise a reset could start before the folder to back up is
  // known.
  self->sceneFolderKnown_ = true;
  self->publish();
}

// Builds a fresh view from the fields and signals only if it differs from the last one, so it can
// be called after any change. Fields changed without a call here stay invisible to QML and to
// canSetVersion(), which reads the published view.
void ResetVersionModel::publish() {
  ResetVersionView next;
  const auto* synced =
      container_ ? container_->read(composableStateControllerProvider(composableId_)).as<composable_state::Synced>()
                 : nullptr;
  next.synced = synced != nullptr;
  if (versionsLoaded_) next.versionsStatus = versionsFailure_ ? VersionsStatus::Failed : VersionsStatus::Ready;
  next.versionsError = versionsError_;
  // Plain values: g++ 12 takes an optional here for one read before it is set (-Wmaybe-uninitialized).
  const bool hasCurrent = synced != nullptr && synced->data.currentComposableVersionId.has_value();
  const std::int64_t current = hasCurrent ? *synced->data.currentComposableVersionId : 0;
  if (versions_) {
    for (const Version& v : *versions_) {
      next.versions.push_back({
          .id = v.peek.id,
          .contentVersion = v.peek.contentVersion,
          .created = v.peek.createdAt.toQDateTime().toLocalTime().toString(QStringLiteral("MMMM d yyyy, HH:mm")),
          .failed = v.peek.status.is<FailedComposableVersionStatus>(),
          .current = hasCurrent && current == v.peek.id,
          .chosen = chosen_ == v.peek.id,
      });
    }
  }
  next.sceneFolder = sceneFolder_.value_or(QString());
  next.backupsFolder = backupsFolder_.value_or(QString());
  next.resetting = resetting_;
  // Tests whether a version is chosen, not its number. ended_ keeps this false after a run
  // although resetting_ is false again by then.
  next.canSetVersion = chosen_ && !resetting_ && !ended_ && next.synced && sceneFolderKnown_;
  if (replaceSnapshot(state_, std::move(next))) emit stateChanged();
}

// Toggles the choice. With version 7 current and 5 chosen, tapping 5 clears the choice, tapping 9
// moves it to 9 and tapping 7 does nothing. Failed versions and ids not in the list are ignored,
// as is every tap during a reset.
void ResetVersionModel::tapVersion(double versionNumber) {
  const std::int64_t versionId = qml_id::fromQmlOrNone(versionNumber);
  if (!versions_ || resetting_) return;
  std::optional<std::int64_t> current;
  if (const auto* s =
          container_->read(composableStateControllerProvider(composableId_)).as<composable_state::Synced>()) {
    current = s->data.currentComposableVersionId;
  }
  const Version* tapped = nullptr;
  for (const Version& v : *versions_) {
    if (v.peek.id == versionId) tapped = &v;
  }
  if (!tapped || current == versionId || tapped->peek.status.is<FailedComposableVersionStatus>()) return;
  chosen_ = chosen_ == versionId ? std::nullopt : std::optional<std::int64_t>(versionId);
  publish();
}

void ResetVersionModel::setVersion(QQuickItem* context) {
  // Passing this check means that chosen_ has a value and container_ is set, which the
  // dereferences below rely on.
  if (!canSetVersion()) return;
  // Blender may have opened the scene since the dialog did: its folder must not move under it.
  if (const PluginStateInitialised* plugin = container_->read(pluginControllerProvider).initialisedOrNull()) {
    for (const PluginConnection& c : plugin->connections) {
      // Only a connection for this very scene refuses the reset. The return comes before
      // resetting_ is set, so the dialog stays open and the button can be pressed again.
      if (c.composableId() != composableId_) continue;
      reset_version::dialogLog().warning("reset refused: the scene is open in Blender");
      if (reset_version::dialogShown(QPointer<QQuickItem>(context))) {
        showErrorMessageDialog(context, QStringLiteral("Close the scene in Blender before setting another version."),
                               QStringLiteral("Reset Error"));
      }
      return;
    }
  }
  // Published before the launch, so that a second press finds canSetVersion() false and starts no
  // second run.
  resetting_ = true;
  publish();
  launch(runReset(this, guard(), QPointer<QQuickItem>(context), container_, composableId_, *chosen_, sceneFolder_,
                  backupsFolder_),
         "reset version");
}

// Works on its own copies of the ids and folders, since the model may go away during a wait; only
// the last step touches it. Without a scene folder there is nothing to back up, and the run goes
// straight to the reset.
QCoro::Task<> ResetVersionModel::runReset(ResetVersionModel* self, state::WorkGuard alive, QPointer<QQuickItem> context,
                                          state::Container* container, std::int64_t composableId,
                                          std::int64_t versionId, std::optional<QString> sceneFolder,
                                          std::optional<QString> backupsFolder) {
  // Failures are kept here and acted on after the catch blocks, because C++ allows no co_await
  // inside a handler and moving the folder back needs one.
  std::exception_ptr failure;
  // A failed backup has its own toast; the reset it stops adds none.
  bool toasted = false;
  std::optional<QString> movedTo;
  if (sceneFolder) {
    try {
      // Without a backups folder the scene folder would be lost with the old version: no reset.
      if (!backupsFolder) {
        reset_version::dialogLog().warning("No backup location selected");
        throw std::runtime_error("No backup location selected");
      }
      const std::int64_t now = container->read(clockProvider)->now().millis();
      const QString target = scene_backup::backupTarget(*sceneFolder, *backupsFolder, now);
      reset_version::dialogLog().info(("Renaming " + *sceneFolder + " -> " + target).toStdString());
      // The move runs on a worker thread, so that a long one does not block the interface, and the
      // reset waits for it to end.
      co_await QtConcurrent::run(reset_version::moveSceneFolder, *sceneFolder, target);
      // Set only once the move has succeeded: a value here means there is a folder to bring back
      // if the reset fails.
      movedTo = target;
      reset_version::dialogLog().info(("Successfully renamed " + *sceneFolder + " -> " + target).toStdString());
    } catch (...) {
      failure = std::current_exception();
      if (reset_version::dialogShown(context))
        showErrorMessageDialog(context, shownFailureText(failure), QStringLiteral("Backup Error"));
      toasted = true;
    }
  }
  if (!failure) {
    try {
      co_await container->notifier(composableStateControllerProvider(composableId)).resetVersion(versionId);
    } catch (...) {
      failure = std::current_exception();
    }
    // The old version's files go back where the add-on expects them.
    if (failure && movedTo) {
      try {
        co_await QtConcurrent::run(reset_version::moveSceneFolder, *movedTo, *sceneFolder);
        reset_version::dialogLog().info(("Moved " + *movedTo + " back to " + *sceneFolder).toStdString());
      } catch (const std::exception& e) {
        reset_version::dialogLog().severe(std::string("could not move the backup back: ") + e.what());
      }
    }
  }
  if (failure && !toasted && reset_version::dialogShown(context)) {
    showErrorMessageDialog(context, shownFailureText(failure), QStringLiteral("Reset Error"));
  }
  // A run can fail without having waited at all, for instance with no backups folder; this wait
  // keeps closeRequested out of the setVersion() call that started it.
  co_await nextLoopTurn();
  if (!alive.expired()) self->finishReset();
}

// Ends a run whether it succeeded or failed. The view is published before closeRequested, so its
// receivers already see the final state.
void ResetVersionModel::finishReset() {
  resetting_ = false;
  ended_ = true;
  publish();
  emit closeRequested();
}

}  // namespace vorlane

#include "moc_reset_version_model.cpp"
