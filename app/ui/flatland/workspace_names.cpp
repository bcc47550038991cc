/*
 * Keeps one subscription per followed workspace, requests each one's record once when it is added,
 * and answers with the record's name or the summary's.
 */
#include "app/ui/flatland/workspace_names.h"

#include <set>

#include "app/state/workspace/workspace_state_controller.h"

namespace vorlane {

void WorkspaceNames::follow(state::Container& container, const std::vector<std::int64_t>& ids) {
  // Merges duplicate ids and makes the lookups below direct.
  const std::set<std::int64_t> wanted(ids.begin(), ids.end());
  for (auto it = watched_.begin(); it != watched_.end();) {
    // An id dropped here loads again if it is followed later.
    it = wanted.count(it->first) ? std::next(it) : watched_.erase(it);
  }
  for (std::int64_t id : wanted) {
    if (watched_.count(id)) continue;
    watched_.emplace(
        id, container.listen(workspaceStateControllerProvider(id), [this](const auto&, const auto&) { changed_(); }));
    state::Container* c = &container;
    owner_->later(Duration::zero(), [this, c, id] {
      // Only while the row is still shown.
      if (!watched_.count(id)) return;
      c->notifier(workspaceStateControllerProvider(id)).loadFetch();
    });
  }
}

// An id that is not followed, or whose record has no data yet, gets the summary's name.
QString WorkspaceNames::label(state::Container& container, const WorkspaceBase& summary) const {
  if (watched_.count(summary.id)) {
    if (const Workspace* w = container.read(workspaceStateControllerProvider(summary.id)).dataOrNull()) {
      return QString::fromStdString(w->name);
    }
  }
  return QString::fromStdString(summary.name);
}

}  // namespace vorlane
