/*
 * Fills the workspace dialog and the workspace selector from the account and the application-wide
 * selection. Selecting a row only writes to the selector provider; both models listen to it and
 * rebuild their views from there. Each update() first tells its WorkspaceNames which ids to follow
 * and then asks it for labels, because only followed ids can give a live name.
 */
#include "app/ui/flatland/workspace_dialog_model.h"

#include "app/state/me/me_controller.h"
#include "app/state/workspace/workspace_selector.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace workspace_dialog {
namespace {

Logger& log() { return Logger::get("workspace_dialog"); }

const CreatorFull* shownAccount(state::Container& c) { return c.read(meProvider).backendDataOrNull(); }

}  // namespace
}  // namespace workspace_dialog

// For account 5, workspaces owned by 5, 8 and 5 give two in own and one in member.
WorkspaceSections splitWorkspaces(const CreatorFull& account) {
  WorkspaceSections out;
  for (const auto& w : account.memberWorkspaces) (w.ownerId == account.id ? out.own : out.member).push_back(w);
  return out;
}

WorkspaceDialogModel::WorkspaceDialogModel(QObject* parent)
    : ContainerViewModel(parent), names_(this, [this] { update(); }) {}

void WorkspaceDialogModel::attach(state::Container& container) {
  auto again = [this](const auto&, const auto&) { update(); };
  subscriptions_.push_back(container.listen(meProvider, again));
  subscriptions_.push_back(container.listen(workspaceSelectorProvider, again));
  // Once per opening, not awaited: the rows follow the fresh account when it comes.
  container.notifier(meProvider).refreshCreator();
  update();
}

void WorkspaceDialogModel::update() {
  workspace_dialog::log().fine("Building WorkspaceDialogPage");
  const CreatorFull* account = workspace_dialog::shownAccount(*container_);
  // Kept as a member because selectOwn() and selectMember() index into it. Without account data
  // both lists are empty, which also stops following all names below.
  sections_ = account ? splitWorkspaces(*account) : WorkspaceSections{};
  std::vector<std::int64_t> ids;
  for (const auto* list : {&sections_.own, &sections_.member}) {
    for (const auto& w : *list) ids.push_back(w.id);
  }
  names_.follow(*container_, ids);

  const std::optional<WorkspaceBase>& selected = container_->read(workspaceSelectorProvider);
  auto rows = [&](const std::vector<WorkspaceBase>& list) {
    QList<WorkspaceDialogRow> out;
    for (const auto& w : list) {
      // Matched with WorkspaceBase's own ==, not by id alone.
      out.push_back({names_.label(*container_, w), selected && *selected == w});
    }
    return out;
  };
  WorkspaceDialogView next{!selected.has_value(), rows(sections_.own), rows(sections_.member)};
  if (replaceSnapshot(state_, std::move(next))) emit stateChanged();
}

// An empty selection stands for the default workspace. The view is not touched here; the
// provider's listener runs update().
void WorkspaceDialogModel::selectDefault() {
  if (container_) container_->notifier(workspaceSelectorProvider).select(std::nullopt);
}

// The index is a row of ownRows, which is built from sections_.own in the same order. An index out
// of range, or a call before attach(), is ignored.
void WorkspaceDialogModel::selectOwn(int index) {
  if (container_ && index >= 0 && index < static_cast<int>(sections_.own.size())) {
    container_->notifier(workspaceSelectorProvider).select(sections_.own[index]);
  }
}

// Same rule as selectOwn(), counted within the member rows: the first one is 0 however many own
// rows there are.
void WorkspaceDialogModel::selectMember(int index) {
  if (container_ && index >= 0 && index < static_cast<int>(sections_.member.size())) {
    container_->notifier(workspaceSelectorProvider).select(sections_.member[index]);
  }
}

WorkspaceSelectorModel::WorkspaceSelectorModel(QObject* parent)
    : ContainerViewModel(parent), names_(this, [this] { update(); }) {}

void WorkspaceSelectorModel::attach(state::Container& container) {
  subscriptions_.push_back(container.listen(workspaceSelectorProvider, [this](const auto&, const auto&) { update(); }));
  update();
}

void WorkspaceSelectorModel::update() {
  const std::optional<WorkspaceBase>& selected = container_->read(workspaceSelectorProvider);
  // Follows one id or none, so changing the selection drops the previous workspace's subscription.
  names_.follow(*container_, selected ? std::vector<std::int64_t>{selected->id} : std::vector<std::int64_t>{});
  WorkspaceSelectorView next;
  // With nothing selected the view keeps its default label.
  if (selected) next.label = names_.label(*container_, *selected);
  if (replaceSnapshot(state_, std::move(next))) emit stateChanged();
}

}  // namespace vorlane

#include "moc_workspace_dialog_model.cpp"
