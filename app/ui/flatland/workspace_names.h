#pragma once

// Live names of workspaces: each summary shown observes its workspace's holder, which loads once
// after the frame it first appears in; a synced record's name wins over the summary's.

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "app/data_models/creators/workspace_base.h"
#include "app/state/container.h"
#include "app/ui/common/view_models/container_view_model.h"

namespace vorlane {

class WorkspaceNames {
 public:
  // `changed` runs after any observed workspace state changes; `owner`, whose member this is,
  // defers the loads.
  WorkspaceNames(ContainerViewModel* owner, std::function<void()> changed)
      : owner_(owner), changed_(std::move(changed)) {}

  // Observes exactly these ids from now on; ids seen for the first time load after this frame.
  void follow(state::Container& container, const std::vector<std::int64_t>& ids);
  QString label(state::Container& container, const WorkspaceBase& summary) const;

 private:
  ContainerViewModel* owner_;
  std::function<void()> changed_;
  std::map<std::int64_t, state::Subscription> watched_;
};

}  // namespace vorlane
