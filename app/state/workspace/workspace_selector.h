#pragma once

// The selected workspace (none: the default workspace), and the privileged-account flag with the
// developer switch that hides it. All in memory: every start begins in the default workspace,
// and sign-out keeps the selection.

#include <optional>

#include "app/data_models/creators/workspace_base.h"
#include "app/state/container.h"
#include "app/state/me/me_controller.h"

namespace vorlane {

class WorkspaceSelector final : public state::StateHolder<std::optional<WorkspaceBase>> {
 public:
  void select(std::optional<WorkspaceBase> workspace) { setState(std::move(workspace)); }

 protected:
  std::optional<WorkspaceBase> build() override { return std::nullopt; }
};

extern const state::NotifierProvider<WorkspaceSelector> workspaceSelectorProvider;

class NonSuperCreatorSimulator final : public state::StateHolder<bool> {
 public:
  void set(bool on) { setState(on); }

 protected:
  bool build() override { return false; }
};

extern const state::NotifierProvider<NonSuperCreatorSimulator> nonSuperCreatorSimulatorProvider;

// True while the switch is off and the account (signed in, or the last one after sign-out) is
// privileged.
extern const state::Provider<bool> superCreatorProvider;

}  // namespace vorlane
