/*
 * Keeps a paged feed of scenes for the selected workspace, or for no workspace, and hands it to
 * QML. attach() watches the selection and passes each one to follow(), which swaps the feed model
 * and the scene count being watched. Refreshes come from a growing count or from the list being
 * seen again, and both go through refresh(). The scene cards report their holder's states back
 * through sceneStateChanged(), which takes deleted scenes out of the current feed.
 */
#include "app/ui/scenes_tab/scenes_list_model.h"

#include "app/state/composables/composable_state.h"
#include "app/state/me/me_controller.h"
#include "app/state/scenes_tab/scene_feed.h"
#include "app/state/workspace/workspace_selector.h"
#include "app/state/workspace/workspace_state_controller.h"
#include "app/ui/common/feeds/feed_list_model.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace scenes_list {
namespace {

using SceneFeedMember = state::FamilyMember<SceneFeed, std::optional<std::int64_t>>;
using SceneFeedListModel = FeedListModel<SceneFeedMember>;

Logger& log() { return Logger::get("scenes_tab"); }

// The peek travels whole inside a variant, which is the form SceneCardModel::setPeek() unpacks.
// Unknown roles give an empty variant.
QVariant sceneRowData(const SceneFeedRow& row, int, int role) {
  switch (role) {
    case ScenesListModel::PeekRole:
      return QVariant::fromValue(row.result);
    case ScenesListModel::DataSourceRole:
      return static_cast<int>(row.dataSource);
    case ScenesListModel::UidRole:
      return QString::fromStdString(row.result.uid);
    case Qt::DisplayRole:
    case ScenesListModel::NameRole:
      return QString::fromStdString(row.result.name);
    default:
      return {};
  }
}

}  // namespace
}  // namespace scenes_list

ScenesListModel::ScenesListModel(QObject* parent) : ContainerViewModel(parent) {}
ScenesListModel::~ScenesListModel() = default;

QString ScenesListModel::requestId() const {
  return QString::fromStdString(sceneFeedRequest(workspaceId_).requestId());
}

void ScenesListModel::attach(state::Container& container) {
  workspaceSubscription_ = container.listen(
      workspaceSelectorProvider, [this](const std::optional<WorkspaceBase>&, const std::optional<WorkspaceBase>& next) {
        follow(next ? std::optional<std::int64_t>(next->id) : std::nullopt);
      });
  const auto& selected = container.read(workspaceSelectorProvider);
  // The present selection is followed by hand, so that a feed exists from the start and not only
  // after the first change of workspace.
  follow(selected ? std::optional<std::int64_t>(selected->id) : std::nullopt);
}

void ScenesListModel::follow(std::optional<std::int64_t> workspaceId) {
  // The test of `feed_` matters for the first call: with no workspace selected, the id equals the
  // initial empty `workspaceId_`, and comparing ids alone would leave the list without a feed.
  if (feed_ && workspaceId == workspaceId_) return;
  workspaceId_ = workspaceId;
  state::Container& container = *container_;
  // The old model is kept until feedChanged has been emitted, so views can move to the new one
  // before the old one goes.
  PagedFeedModel* previous = feed_;
  const scenes_list::SceneFeedMember member = sceneFeedProvider(workspaceId);
  feed_ = new scenes_list::SceneFeedListModel(container, member, kScenesPageSize,
                                              {{Qt::DisplayRole, "display"},
                                               {PeekRole, "peek"},
                                               {DataSourceRole, "dataSource"},
                                               {UidRole, "uid"},
                                               {NameRole, "name"}},
                                              scenes_list::sceneRowData, this);
  // The list outlives a tab switch: its feed stays while the list exists.
  feedKeepAlive_ = container.keepHeld(member);

  // A growing scene count of whatever the list shows brings the new scenes in.
  const auto grew = [this](const std::optional<SceneCountGrowth>& growth) {
    // No value means the count did not grow, so a deleted scene causes no refresh by this path.
    if (!growth) return;
    scenes_list::log().info("Scene count: " + std::to_string(growth->from) + " -> " + std::to_string(growth->to) +
                            ", refreshing scene feed...");
    refresh("scene count");
  };
  // Only one count is watched at a time, since both branches assign the same member: the
  // workspace's own count, or the account's when there is no workspace.
  if (workspaceId) {
    countSubscription_ = container.listen(
        workspaceStateControllerProvider(*workspaceId),
        [grew](const WorkspaceState& previous, const WorkspaceState& next) { grew(sceneCountGrowth(previous, next)); });
  } else {
    countSubscription_ = container.listen(
        meProvider, [grew](const MeState& previous, const MeState& next) { grew(sceneCountGrowth(previous, next)); });
  }
  emit feedChanged();
  // deleteLater() puts the deletion off to the event loop, as code further up the stack may still
  // be using the old model.
  if (previous) previous->deleteLater();
}

// With the flag still unset, reports of 0.4, 0 and 0.7 set the flag, do nothing, and refresh. The
// first showing needs no refresh because the feed has just been built. The flag lives in the
// container, not in this model.
void ScenesListModel::visibilityChanged(double visibleFraction) {
  if (!container_ || visibleFraction <= 0) return;
  if (container_->read(scenesTabNeedsRefreshStateProvider)) {
    refresh("visible again");
  } else {
    container_->notifier(scenesTabNeedsRefreshStateProvider).set();
  }
}

void ScenesListModel::refresh(const char* why) {
  if (!feed_) return;
  scenes_list::log().fine(std::string("refresh: ") + why);
  feed_->refresh();
}

// Called by a card for each change of its holder's state, so most calls can end at the deleted
// test. The row is found by uid in the feed of the workspace followed now.
void ScenesListModel::sceneStateChanged(const ComposableState& next) {
  if (!container_ || !sceneStateIsDeleted(next)) return;
  const Composable* scene = next.dataOrNull();
  sceneFeedDelete(*container_, container_->notifier(sceneFeedProvider(workspaceId_)), scene->uid);
}

}  // namespace vorlane

#include "moc_scenes_list_model.cpp"
