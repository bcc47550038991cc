/*
 * Follows one scene's state and turns it into the snapshot its page draws. start() opens the
 * listeners and queues the first load; a scene change passes through onSceneChanged(), which
 * updates the version ids, follows and loads those versions, then calls recompute() to pick the
 * shown one and publish() to send out the view. Version changes enter at recompute(), tab changes
 * at publish(). The ids, versions_ and shown_ must be updated in that order, because each step
 * reads what the one before it stored. Loads go through later(), so they run after the call that
 * asked for them.
 */
#include "app/ui/scene_detail/scene_detail_model.h"

#include <QPointer>

#include <set>

#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/composables/local_building_provider.h"
#include "app/state/scene_detail/scene_detail_providers.h"
#include "app/state/scene_detail/take_view_feed.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace scene_detail {
namespace {

Logger& log() { return Logger::get("scene_detail"); }

// Scene loads and version loads share these settings. peekUpdatedAt is the update time the opening
// list knew, or none when it gave no valid one.
LoadBehaviour load(std::optional<Instant> peekUpdatedAt) {
  LoadBehaviourNetworkFirstWebsocketEager eager;
  eager.feedDataSource = DataSource::Link;
  eager.peekUpdatedAt = peekUpdatedAt;
  eager.skipCacheSet = false;
  eager.minUpdatedAtDifference = std::chrono::seconds(5);
  eager.minTimeSinceLoad = std::chrono::seconds(15);
  eager.maxCacheAge = std::chrono::seconds(120);
  return LoadBehaviour::networkFirstWebsocketEager(eager);
}

QString tabLabel(const SceneDetailTabMode& mode) {
  return mode.when([] { return QStringLiteral("Takes"); }, [] { return QStringLiteral("Renders"); },
                   [] { return QStringLiteral("Scene Files"); });
}

SceneDetailModel::Tab tabOf(const SceneDetailTabMode& mode) {
  using Tab = SceneDetailModel::Tab;
  return mode.when([] { return Tab::Takes; }, [] { return Tab::Renders; }, [] { return Tab::SceneFiles; });
}

// SceneFiles leaves the switch for the final return, so a value outside the enum ends there too
// and every path returns a mode.
SceneDetailTabMode tabModeOf(SceneDetailModel::Tab tab) {
  switch (tab) {
    case SceneDetailModel::Tab::Takes:
      return SceneDetailTabMode::takes();
    case SceneDetailModel::Tab::Renders:
      return SceneDetailTabMode::renders();
    case SceneDetailModel::Tab::SceneFiles:
      break;
  }
  return SceneDetailTabMode::sceneFiles();
}

// Handed out by reference, so it has to outlive the call; the function-local static does.
const ComposableVersionState& notLoadedVersion() {
  static const ComposableVersionState notLoaded;
  return notLoaded;
}

}  // namespace
}  // namespace scene_detail

SceneDetailModel::SceneDetailModel(QObject* parent) : SceneDetailKinds(parent) {}
SceneDetailModel::~SceneDetailModel() = default;

// Nothing is opened here: start() runs from componentComplete(), when QML has assigned the
// properties it declares, so the loads can use the peek.
void SceneDetailModel::attach(state::Container&) {}

void SceneDetailModel::componentComplete() { start(); }

void SceneDetailModel::setComposableId(qint64 id) {
  if (composableId_ == id) return;
  composableId_ = id;
  emit inputChanged();
  publish();
}

QString SceneDetailModel::composableUid() const {
  if (container_) {
    if (const Composable* scene = container_->read(composableStateControllerProvider(composableId_)).dataOrNull()) {
      return QString::fromStdString(scene->uid);
    }
  }
  return composableUid_;
}

// started_ implies a container, which followTabMode() uses without checking. Before the start the
// uid is only stored, and publish() returns at once.
void SceneDetailModel::setComposableUid(const QString& uid) {
  if (composableUid_ == uid) return;
  composableUid_ = uid;
  if (started_) followTabMode();
  emit inputChanged();
  publish();
}

void SceneDetailModel::setPeekName(const QString& name) {
  if (peekName_ == name) return;
  peekName_ = name;
  emit inputChanged();
  publish();
}

// Runs once: a second call would replace the listeners and queue the loads again. The listeners
// are opened for the id held at this moment, so composableId has to be set before.
void SceneDetailModel::start() {
  if (!container_ || started_) return;
  started_ = true;
  state::Container& c = *container_;
  // Kept while the page is shown, so the take and render lists share one selection.
  selection_ = c.keepHeld(selectedTakeCardsProvider);
  current_ = c.keepHeld(currentComposableProvider);
  localBuild_ = c.listen(
      localBuildingComposableVersionProvider(composableId_),
      [this](const auto&, const std::optional<std::int64_t>& next) {
        localBuildId_ = next;
        // Must come before recompute(): versionState() reports an id missing from versions_ as not
        // loaded, so the build would be shown without its real state.
        followVersions();
        recompute();
      },
      true);
  scene_ = c.listen(
      composableStateControllerProvider(composableId_),
      [this](const ComposableState& previous, const ComposableState& next) { onSceneChanged(previous, next); }, true);

  loadSceneLater();
  // Writes none when there is no record yet, so a value already held from elsewhere does not pass
  // for this scene. onSceneChanged() fills it in once the record arrives.
  later(Duration::zero(), [this] {
    const ComposableState& scene = container_->read(composableStateControllerProvider(composableId_));
    const Composable* data = scene.dataOrNull();
    scene_detail::log().fine(std::string("current composable set to ") + (data ? data->toString() : "null"));
    container_->notifier(currentComposableProvider).set(data ? std::optional<Composable>(*data) : std::nullopt);
  });
}

// Takes in a new scene state: leaves the page if the scene is gone, refreshes the current scene,
// then works out the version ids and what has to be loaded for them.
void SceneDetailModel::onSceneChanged(const ComposableState& previous, const ComposableState& next) {
  // Only a change from another state to NotSynced without an error closes the page. A scene that
  // has not loaded yet stays NotSynced and keeps it open, and a failed load carries an error that
  // body() shows instead. The address check rules out a call that passes one state as both
  // arguments.
  if (&previous != &next && next.is<composable_state::NotSynced>() && !next.as<composable_state::NotSynced>()->error &&
      !previous.is<composable_state::NotSynced>()) {
    emit popRequested();
  }
  // The export dialogs act on the scene as it is now, not as it was when the page opened.
  if (const Composable* data = next.dataOrNull(); data && container_->exists(currentComposableProvider)) {
    container_->notifier(currentComposableProvider).set(*data);
  }
  const std::optional<std::int64_t> latest = scenes::latestVersionId(next);
  const std::optional<std::int64_t> prev = scenes::previousVersionId(next);
  scene_detail::log().finer("latestVersionId=" + (latest ? std::to_string(*latest) : std::string("null")));
  scene_detail::log().finer("previousVersionId=" + (prev ? std::to_string(*prev) : std::string("null")));
  // Compared before the members are overwritten, so a scene update that leaves the ids alone, such
  // as a rename, starts no version load.
  const bool latestChanged = latest != latestId_;
  const bool previousChanged = prev != previousId_;
  latestId_ = latest;
  previousId_ = prev;
  followVersions();
  if (latestChanged && latest) loadVersionLater(*latest);
  // Both ids may name one version, which is then loaded once. With only current version 7, latest
  // and previous are both 7. When an update to 9 begins, latest becomes 9 and previous stays 7, so
  // only 9 is loaded.
  if (previousChanged && prev && prev != latest) loadVersionLater(*prev);
  followTabMode();
  recompute();
}

// Makes versions_ match the ids in use, each once. With 5 and 7 followed and 7 and 9 wanted, 5 is
// dropped, 7 keeps its subscription and 9 gets a new one. It does not recompute, so callers do
// that afterwards.
void SceneDetailModel::followVersions() {
  std::set<std::int64_t> wanted;
  for (const auto& id : {latestId_, previousId_, localBuildId_}) {
    if (id) wanted.insert(*id);
  }
  for (auto it = versions_.begin(); it != versions_.end();) {
    // erase() returns the following element, so the loop header must not advance the iterator as
    // well.
    it = wanted.count(it->first) ? std::next(it) : versions_.erase(it);
  }
  for (std::int64_t id : wanted) {
    if (versions_.count(id)) continue;
    versions_.emplace(id, container_->listen(composableVersionStateControllerProvider(id),
                                             [this](const auto&, const auto&) { recompute(); }));
  }
}

// Moves the tab listener to the scene's uid when that first becomes known or changes. tabMode()
// and selectTab() use the stored tabModeUid_, so they address the same holder as the listener.
// Callers publish afterwards.
void SceneDetailModel::followTabMode() {
  const std::string uid = composableUid().toStdString();
  if (uid.empty() || uid == tabModeUid_) return;
  tabModeUid_ = uid;
  tabMode_ = container_->listen(sceneDetailTabModeProvider(uid), [this](const auto&, const auto&) { publish(); });
}

// The scene's load waits for the frame; a page already gone loads nothing.
void SceneDetailModel::loadSceneLater() {
  // Read now rather than in the queued call, so the load uses the time the page had when it was
  // requested.
  const std::optional<Instant> peekUpdatedAt =
      updatedAt_.isValid() ? std::optional<Instant>(Instant::fromQDateTime(updatedAt_)) : std::nullopt;
  later(Duration::zero(), [this, peekUpdatedAt] {
    container_->notifier(composableStateControllerProvider(composableId_)).load(scene_detail::load(peekUpdatedAt));
  });
}

// Only the ids known now are loaded again. If the reloaded scene names other versions,
// onSceneChanged() loads those. The listeners stay as they are.
void SceneDetailModel::retry() {
  if (!container_ || !started_) return;
  loadSceneLater();
  if (latestId_) loadVersionLater(*latestId_);
  if (previousId_ && previousId_ != latestId_) loadVersionLater(*previousId_);
}

void SceneDetailModel::loadVersionLater(std::int64_t versionId) {
  const std::optional<Instant> peekUpdatedAt = peekUpdatedAtOf(versionId);
  later(Duration::zero(), [this, versionId, peekUpdatedAt] {
    container_->notifier(composableVersionStateControllerProvider(versionId))
        .load(scene_detail::load(peekUpdatedAt), /*autoDownload=*/true);
  });
}

// Takes the first row with this id and a valid time; a row with no usable time is passed over, and
// without a match the load goes ahead with no peek time.
std::optional<Instant> SceneDetailModel::peekUpdatedAtOf(std::int64_t versionId) const {
  for (const QVariant& v : versionPeeks_) {
    const QVariantMap m = v.toMap();
    if (m.value("id").toLongLong() == versionId && m.value("updatedAt").toDateTime().isValid()) {
      return Instant::fromQDateTime(m.value("updatedAt").toDateTime());
    }
  }
  return std::nullopt;
}

// Ids outside versions_ count as not loaded, even if the container has a state for them, so
// followVersions() has to run first.
const ComposableVersionState& SceneDetailModel::versionState(std::optional<std::int64_t> id) const {
  if (!id || !versions_.count(*id)) return scene_detail::notLoadedVersion();
  return container_->read(composableVersionStateControllerProvider(*id));
}

// shown_ holds its own copy of the version's state, so this must run on every change of a followed
// version, not just when an id changes.
void SceneDetailModel::recompute() {
  if (!container_) return;
  std::optional<scenes::ShownVersion> next =
      scenes::chooseShownVersion(latestId_, versionState(latestId_), previousId_, versionState(previousId_),
                                 localBuildId_, versionState(localBuildId_));
  shown_ = std::move(next);
  publish();
}

void SceneDetailModel::publish() {
  // Before the page is complete its peek may not be set yet.
  if (!started_) return;
  SceneDetailView next;
  next.composableUid = composableUid();
  next.sceneName = sceneName();
  next.body = body();
  next.errorMessage = errorMessage();
  next.shownVersionId = shownVersionId();
  next.takesVersionId = takesVersionId();
  next.tabs = tabs();
  next.tabMode = tabMode();
  next.takeRequestId = takeRequestId();
  // The whole view is rebuilt each time and compared, so callers may publish freely: changes that
  // leave the view equal emit nothing.
  if (replaceSnapshot(state_, std::move(next))) emit stateChanged();
}

QString SceneDetailModel::sceneName() const {
  if (!container_) return {};
  const Composable* scene = container_->read(composableStateControllerProvider(composableId_)).dataOrNull();
  return scene ? QString::fromStdString(scene->name) : peekName_;
}

// The scene's own state is judged first, then its versions: without a synced scene no version is
// shown, whatever shown_ holds.
SceneDetailModel::Body SceneDetailModel::body() const {
  if (!container_) return Body::Loading;
  const ComposableState& scene = container_->read(composableStateControllerProvider(composableId_));
  if (const auto* n = scene.as<composable_state::NotSynced>()) {
    if (!n->error) return Body::Loading;
    return n->error->notFound ? Body::NotFound : Body::Error;
  }
  // Tested before latestId_, so a local build is shown even for a scene that names no version yet.
  if (shown_) return Body::Versioned;
  // A scene with versions whose states are still loading, unless their loads have failed.
  if (!latestId_) return Body::Empty;
  return versionsFailure() ? Body::Error : Body::Loading;
}

// Returns null both when nothing failed and when a version may still arrive. The pointer leads
// into the version's state, so use it at once and do not store it.
const CVSyncError* SceneDetailModel::versionsFailure() const {
  const auto failed = [this](std::optional<std::int64_t> id) -> const CVSyncError* {
    const auto* n = versionState(id).as<cv_state::NotSynced>();
    return n && n->error ? &*n->error : nullptr;
  };
  const CVSyncError* latest = failed(latestId_);
  if (!latest) return nullptr;
  // An older version that may still load is shown in its place: wait for it.
  if (previousId_ && previousId_ != latestId_ && !failed(previousId_)) return nullptr;
  return latest;
}

// A scene that is not synced answers for itself, with an empty text while it loads; version
// failures count only after that.
QString SceneDetailModel::errorMessage() const {
  if (!container_) return {};
  const auto* n = container_->read(composableStateControllerProvider(composableId_)).as<composable_state::NotSynced>();
  if (n) return n->error ? QString::fromStdString(n->error->message) : QString();
  const CVSyncError* version = versionsFailure();
  return version ? QString::fromStdString(version->message) : QString();
}

// While version 9 is being built over current version 7, the take list stays on 7 even if 9 is
// shown. The result is 0 when there is neither a current nor a shown version.
qint64 SceneDetailModel::takesVersionId() const {
  if (container_) {
    if (const Composable* scene = container_->read(composableStateControllerProvider(composableId_)).dataOrNull()) {
      if (scene->currentComposableVersionId) return *scene->currentComposableVersionId;
    }
  }
  return shownVersionId();
}

QList<SceneDetailTab> SceneDetailModel::tabs() const {
  QList<SceneDetailTab> out;
  for (const SceneDetailTabMode& mode :
       scenes::sceneDetailTabs(shown_ ? shown_->state : scene_detail::notLoadedVersion())) {
    out.push_back({static_cast<int>(scene_detail::tabOf(mode)), QString::fromStdString(mode.key()),
                   scene_detail::tabLabel(mode)});
  }
  return out;
}

SceneDetailModel::Tab SceneDetailModel::tabMode() const {
  if (!container_ || tabModeUid_.empty()) return Tab::Takes;
  return scene_detail::tabOf(container_->read(sceneDetailTabModeProvider(tabModeUid_)));
}

// Writes only to the shared holder; the listener from followTabMode() then publishes the new tab.
// Until a uid is known there is no holder to write to and the choice is dropped.
void SceneDetailModel::selectTab(Tab tab) {
  if (!container_ || tabModeUid_.empty()) return;
  container_->notifier(sceneDetailTabModeProvider(tabModeUid_)).set(scene_detail::tabModeOf(tab));
}

QString SceneDetailModel::takeRequestId() const {
  if (!container_) return {};
  return QString::fromStdString(sceneDetailTakeFeedRequest(*container_, composableUid().toStdString()).requestId());
}

}  // namespace vorlane

#include "moc_scene_detail_model.cpp"
