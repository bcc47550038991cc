/*
 * Gathers the state of a scene, its shown version and that version's download into one snapshot
 * for the status panel, and runs the panel's buttons. follow() renews the subscriptions when an id
 * changes, and their callbacks end in publish(), which rebuilds the whole view through the const
 * getters; a getter that reads another provider needs a listener there to stay current. Two things
 * hang on the version and are refreshed before publishing: the test render it points to and the
 * number of scene folders that match its uid. Button operations go to the providers' notifiers,
 * whose state changes come back through the same subscriptions.
 */
#include "app/ui/scene_detail/scene_detail_info_model.h"

#include <QMetaEnum>

#include <exception>

#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/composable_version_download_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/composables/dep_folders.h"
#include "app/state/http_connection/plugin_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/renders/render_state_controller.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/storage/dep_files.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/ui/scene_detail/scene_detail_tables.h"
#include "app/ui/scene_detail/scene_kit.h"
#include "app/ui/scene_detail/scene_status_tables.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace scene_detail_info {
namespace {

Logger& log() { return Logger::get("scene_detail_info"); }

}  // namespace
}  // namespace scene_detail_info

SceneDetailInfoModel::SceneDetailInfoModel(QObject* parent) : SceneDetailInfoKinds(parent) {}
SceneDetailInfoModel::~SceneDetailInfoModel() = default;

// Left empty because the subscriptions are keyed by ids that are only settled at
// componentComplete().
void SceneDetailInfoModel::attach(state::Container&) {}

void SceneDetailInfoModel::componentComplete() {
  started_ = true;
  follow();
}

// No publish() here, since follow() ends with one; before completion there is nothing to show yet.
void SceneDetailInfoModel::setComposableId(qint64 id) {
  if (composableId_ == id) return;
  composableId_ = id;
  if (started_) follow();
  emit inputChanged();
}

void SceneDetailInfoModel::setVersionId(qint64 id) {
  if (versionId_ == id) return;
  versionId_ = id;
  if (started_) follow();
  emit inputChanged();
}

void SceneDetailInfoModel::publish() {
  // Before the page is complete its ids may not be set yet.
  if (!started_) return;
  // The view is built in full each time and compared as a whole, so a callback that changes
  // nothing visible emits no signal.
  SceneDetailInfoView next;
  next.hasRecord = hasRecord();
  next.left = left();
  next.progress = progress();
  next.downloadProgress = downloadProgress();
  next.downloadError = downloadError();
  next.copyableId = copyableId();
  next.editingEnabled = editingEnabled();
  next.multipleScenes = multipleScenes();
  next.multipleScenesText = multipleScenesText();
  next.headerKind = headerKind();
  next.action = action();
  next.composableUid = composableUid();
  next.composableUpdatedAt = composableUpdatedAt();
  next.contentVersion = contentVersion();
  next.relativeTime = relativeTime();
  next.platformSuffix = platformSuffix();
  next.openInAddon = openInAddon();
  if (replaceSnapshot(state_, std::move(next))) emit stateChanged();
}

// Assigning a subscription replaces the one for the former id. The render and the match count are
// brought up to date before the closing publish(), so the snapshot does not mix the new version
// with the old version's count.
void SceneDetailInfoModel::follow() {
  if (!container_) return;
  state::Container& c = *container_;
  const auto again = [this](const auto&, const auto&) { publish(); };
  scene_ = c.listen(composableStateControllerProvider(composableId_), again);
  // Cleared before the version listener is renewed, so a failure of the newly followed version is
  // not compared with one remembered from the previous version.
  toasted_.reset();
  version_ = c.listen(composableVersionStateControllerProvider(versionId_),
                      [this](const auto&, const ComposableVersionState& next) { onVersionChanged(next); });
  download_ = c.listen(composableVersionDownloadStateControllerProvider(versionId_), again);
  plugin_ = c.listen(pluginControllerProvider, again);
  // The location is followed because multipleScenesText() names its default path.
  location_ = c.listen(sceneLocationControllerProvider, again);
  followTestRender();
  countMatches();
  publish();
}

void SceneDetailInfoModel::onVersionChanged(const ComposableVersionState& next) {
  scene_detail_info::log().fine("Building SceneDetailInfo(versionId: " + std::to_string(versionId_) + ")");
  if (const cv_state::Synced* s = next.syncedOrNull(); s && s->failure) {
    // One toast per failure: later states that still carry it stay quiet.
    const std::pair<std::size_t, std::int64_t> key{s->failure->index(), s->failure->timestamp().micros()};
    const std::optional<QString> title = scenes::cvFailureTitle(*s->failure);
    if (title && toasted_ != key && context_) {
      showErrorMessageDialog(context_, QString::fromStdString(s->failure->message()), *title);
    }
    // Remembered even when no dialog was shown, so a failure without a title, or one that arrived
    // while there was no context, is not toasted by a later state that still carries it.
    toasted_ = key;
  }
  followTestRender();
  countMatches();
  publish();
}

// Keeps one subscription to the test render that the version's progress names, and none when it
// names no render. It uses container_ unchecked: follow() has tested it, and the version listener
// exists only after that.
void SceneDetailInfoModel::followTestRender() {
  const scenes::VersionProgress p =
      scenes::mapCVProgress(container_->read(composableVersionStateControllerProvider(versionId_)), composableUid());
  // Zero stands for "no test render", matching the initial value of testRenderId_.
  const std::int64_t id = p.kind == scenes::VersionProgress::Kind::testRender ? p.testRenderId : 0;
  // The same render keeps its subscription and is not loaded again, however often the version's
  // state changes.
  if (id == testRenderId_) return;
  testRenderId_ = id;
  // The old render is let go first, so nothing stays subscribed when the new id is zero.
  testRender_ = {};
  if (!id) return;
  testRender_ = container_->listen(renderStateControllerProvider(id), [this](const auto&, const auto&) { publish(); });
  later(Duration::zero(), [this, id] {
    // The load is deferred, and the version may have moved to another render by then. If render 5
    // was followed and 8 has taken its place, the call queued for 5 does nothing.
    if (testRenderId_ != id) return;
    container_->notifier(renderStateControllerProvider(id)).load(LoadBehaviour::websockets({}));
  });
}

// Runs on every version change but starts a lookup only when the uid differs from the last one
// counted. Like followTestRender(), it relies on the caller for a valid container_.
void SceneDetailInfoModel::countMatches() {
  const ComposableVersion* data = container_->read(composableVersionStateControllerProvider(versionId_)).data();
  // A version without a record gets the key "-", which differs from the initial empty matchKey_,
  // so the first call goes on to a lookup either way.
  const std::string key = data ? data->uid : "-";
  if (key == matchKey_) return;
  matchKey_ = key;
  // Dropping the old count hides the warning until the new uid has its own answer.
  matchCount_.reset();
  launch(countMatchesOf(this, guard(), container_, key), "scene detail info: match count");
}

QCoro::Task<> SceneDetailInfoModel::countMatchesOf(SceneDetailInfoModel* self, state::WorkGuard alive,
                                                   state::Container* container, std::string uid) {
  DepFiles::Folders folders = depFoldersOf(*container);
  std::optional<int> count;
  try {
    // The uid is copied, not moved, because it is compared with matchKey_ after the await.
    count = co_await DepFiles::getBlendSceneFolderMatchCountByVersionUid(std::move(folders), uid);
  } catch (const std::exception& e) {
    // An unknown scene location counts nothing: the warning stays hidden.
    scene_detail_info::log().fine(std::string("match count: ") + e.what());
  }
  // The guard comes first, since matchKey_ may only be read while the model lives. The second test
  // drops late answers: if the uid went from A to B during A's lookup, matchKey_ is B and A's
  // count is discarded.
  if (alive.expired() || self->matchKey_ != uid) co_return;
  self->matchCount_ = count;
  self->publish();
}

bool SceneDetailInfoModel::hasRecord() const {
  return container_ && container_->read(composableVersionStateControllerProvider(versionId_)).data() != nullptr;
}

// Makes the same three-way choice as headerKind(), and the two must stay in step: no download
// gives Progress with Status, a running one Downloading with Cancel, a failed one DownloadError
// with RetryDownload.
SceneDetailInfoModel::Left SceneDetailInfoModel::left() const {
  if (!container_) return Left::Progress;
  const auto* d = container_->read(composableVersionDownloadStateControllerProvider(versionId_)).downloadingOrNull();
  if (!d) return Left::Progress;
  return d->downloadFailure ? Left::DownloadError : Left::Downloading;
}

QVariantMap SceneDetailInfoModel::progress() const {
  if (!container_) return {};
  scenes::VersionProgress p =
      scenes::mapCVProgress(container_->read(composableVersionStateControllerProvider(versionId_)), composableUid());
  // For a test render the version only names the render; the stage shown comes from the render's
  // own status. Until that render has data, an empty status is passed on.
  if (p.kind == scenes::VersionProgress::Kind::testRender) {
    const Render* render = container_->read(renderStateControllerProvider(p.testRenderId)).dataOrNull();
    scenes::VersionProgress followed =
        scenes::testRenderProgress(render ? std::optional<RenderStatus>(render->status) : std::nullopt);
    // testRenderProgress() is given only a status and cannot know the id, so the kind and the id
    // are put back on its result.
    followed.kind = scenes::VersionProgress::Kind::testRender;
    followed.testRenderId = p.testRenderId;
    p = std::move(followed);
  }
  return scenes::toVariant(p);
}

double SceneDetailInfoModel::downloadProgress() const {
  if (!container_) return 0;
  const auto* d = container_->read(composableVersionDownloadStateControllerProvider(versionId_)).downloadingOrNull();
  // Negative progress is raised to zero: -1 becomes 0.0, while 0.4 stays as it is. There is no
  // upper limit here.
  return d ? std::max(0.0, d->progress) : 0.0;
}

QString SceneDetailInfoModel::downloadError() const {
  if (!container_) return {};
  const auto* d = container_->read(composableVersionDownloadStateControllerProvider(versionId_)).downloadingOrNull();
  return d && d->downloadFailure ? QString::fromStdString(d->downloadFailure->message()) : QString();
}

// A scene with uid ab12 gives "c-ab12"; while the scene has no data the uid is empty and only "c-"
// remains.
QString SceneDetailInfoModel::copyableId() const { return QStringLiteral("c-") + composableUid(); }

bool SceneDetailInfoModel::editingEnabled() const {
  if (!container_) return false;
  const Composable* scene = container_->read(composableStateControllerProvider(composableId_)).dataOrNull();
  return scene && scene->editingEnabled;
}

QString SceneDetailInfoModel::multipleScenesText() const {
  if (!container_) return {};
  const SceneLocationState& location = container_->read(sceneLocationControllerProvider);
  // Uses matchKey_ rather than the version's current uid, so the text names the uid that the count
  // belongs to. It is built on every publish, whether or not multipleScenes() holds.
  return QStringLiteral("Multiple scenes found for version_uid=") + QString::fromStdString(matchKey_) +
         QStringLiteral(" in ") + QString::fromStdString(location.defaultSceneLocationPath) +
         QStringLiteral(".\n\nThis can cause unexpected behavior if left unaddressed.");
}

SceneDetailInfoModel::HeaderKind SceneDetailInfoModel::headerKind() const {
  if (!container_) return HeaderKind::Status;
  const auto* d = container_->read(composableVersionDownloadStateControllerProvider(versionId_)).downloadingOrNull();
  if (!d) return HeaderKind::Status;
  return d->downloadFailure ? HeaderKind::RetryDownload : HeaderKind::Cancel;
}

QVariantMap SceneDetailInfoModel::action() const {
  if (!container_) return {};
  return scenes::toVariant(scenes::mapStatus(container_->read(composableVersionStateControllerProvider(versionId_))));
}

QString SceneDetailInfoModel::composableUid() const {
  if (!container_) return {};
  const Composable* scene = container_->read(composableStateControllerProvider(composableId_)).dataOrNull();
  return scene ? QString::fromStdString(scene->uid) : QString();
}

QDateTime SceneDetailInfoModel::composableUpdatedAt() const {
  if (!container_) return {};
  const Composable* scene = container_->read(composableStateControllerProvider(composableId_)).dataOrNull();
  return scene ? scene->updatedAt.toQDateTime() : QDateTime();
}

int SceneDetailInfoModel::contentVersion() const {
  if (!container_) return 0;
  const ComposableVersion* v = container_->read(composableVersionStateControllerProvider(versionId_)).data();
  return v ? static_cast<int>(v->contentVersion) : 0;
}

QString SceneDetailInfoModel::relativeTime() const {
  if (!container_) return {};
  const ComposableVersion* v = container_->read(composableVersionStateControllerProvider(versionId_)).data();
  // The wording is fixed against the clock at the moment of publishing. The clock provider is
  // read, not listened to, so a new text comes with the next publish().
  return v ? scenes::relativeTimeAgo(v->updatedAt, container_->read(clockProvider)->now()) : QString();
}

QString SceneDetailInfoModel::platformSuffix() const {
  if (!container_) return {};
  const ComposableVersion* v = container_->read(composableVersionStateControllerProvider(versionId_)).data();
  return v ? scenes::updatedFromSuffix(v->updatedFrom) : QString();
}

bool SceneDetailInfoModel::openInAddon() const {
  return container_ && scenes::connectionOf(container_->read(pluginControllerProvider), composableId_) != nullptr;
}

// The launch label carries the operation's name taken from Qt's meta-enum, for example "scene
// detail info: Extract".
void SceneDetailInfoModel::operate(VersionKinds::Operation operation) {
  if (!container_ || operation == VersionKinds::Operation::None) return;
  launch(
      runOperation(container_, versionId_, operation),
      std::string("scene detail info: ") + QMetaEnum::fromType<VersionKinds::Operation>().valueToKey(int(operation)));
}

// Takes the container and the version id but not the model, so it touches no page member and needs
// no guard. Without a record for the version there is nothing to operate on and it ends at once.
QCoro::Task<> SceneDetailInfoModel::runOperation(state::Container* container, std::int64_t versionId,
                                                 VersionKinds::Operation operation) {
  // A copy of the state, since the operations below may replace the one in the container while
  // `data` still points into this one.
  const ComposableVersionState shown = container->read(composableVersionStateControllerProvider(versionId));
  const ComposableVersion* data = shown.data();
  if (!data) co_return;
  // A second, mutable copy that can be moved into a call. Each run takes a single case, so it is
  // moved from at most once.
  ComposableVersion version = *data;
  auto& holder = container->notifier(composableVersionStateControllerProvider(versionId));
  // The holders record their failures in the version's state, which the panel toasts. The tasks
  // are named so that no temporary lives across the await.
  try {
    switch (operation) {
      case VersionKinds::Operation::DownloadComposable: {
        QCoro::Task<> run = container->notifier(composableVersionDownloadStateControllerProvider(versionId))
                                .downloadComposable(std::move(version));
        co_await std::move(run);
        break;
      }
      case VersionKinds::Operation::Extract: {
        QCoro::Task<> run = holder.extract();
        co_await std::move(run);
        break;
      }
      case VersionKinds::Operation::RetryComposableVersion: {
        QCoro::Task<ComposableVersion> run = holder.retryComposableVersion(std::move(version));
        co_await std::move(run);
        break;
      }
      case VersionKinds::Operation::CancelComposableVersion: {
        QCoro::Task<ComposableVersion> run = holder.cancelComposableVersion(std::move(version));
        co_await std::move(run);
        break;
      }
      case VersionKinds::Operation::ConvertStandardScene: {
        QCoro::Task<ComposableVersion> run = holder.convertStandardScene();
        co_await std::move(run);
        break;
      }
      case VersionKinds::Operation::None:
        break;
    }
  } catch (const std::exception& e) {
    scene_detail_info::log().warning(
        std::string(QMetaEnum::fromType<VersionKinds::Operation>().valueToKey(int(operation))) +
        " failed: " + e.what());
  }
}

void SceneDetailInfoModel::cancelDownload() {
  if (!container_) return;
  container_->notifier(composableVersionDownloadStateControllerProvider(versionId_)).cancelDownload();
}

void SceneDetailInfoModel::retryDownload() {
  if (!container_) return;
  const auto* d = container_->read(composableVersionDownloadStateControllerProvider(versionId_)).downloadingOrNull();
  if (!d) return;
  // Copied before the download restarts, because `d` points into the download state that the
  // restart may replace. A retry needs that state: it is the source of the version to fetch, so
  // without one nothing happens.
  ComposableVersion version = d->data;
  launch(container_->notifier(composableVersionDownloadStateControllerProvider(versionId_))
             .downloadComposable(std::move(version)),
         "scene detail info: retry download");
}

}  // namespace vorlane

#include "moc_scene_detail_info_model.cpp"
