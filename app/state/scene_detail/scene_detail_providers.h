#pragma once

// The small holders of a scene page: its tab per scene uid, the selected takes (the take list's
// selection and the render list's filter), the scene the export dialogs act on, and the Open
// button's "preparing a launch" flag per scene uid. All go when nothing observes them.

#include <optional>
#include <set>
#include <string>

#include "app/data_models/composables/composable.h"
#include "app/state/composables/current_composable_provider.h"
#include "app/state/container.h"
#include "app/state/scene_detail/scene_detail_tab_mode.h"

namespace vorlane {

class SceneDetailTabModeHolder final : public state::StateHolder<SceneDetailTabMode> {
 public:
  explicit SceneDetailTabModeHolder(const std::string& /*sceneUid*/) {}
  void set(SceneDetailTabMode mode) { setState(mode); }

 protected:
  SceneDetailTabMode build() override { return SceneDetailTabMode::takes(); }
};

extern const state::NotifierFamily<SceneDetailTabModeHolder, std::string> sceneDetailTabModeProvider;

class SelectedTakeCards final : public state::StateHolder<std::set<std::string>> {
 public:
  void set(std::set<std::string> uids) { setState(std::move(uids)); }

 protected:
  std::set<std::string> build() override { return {}; }
};

extern const state::NotifierProvider<SelectedTakeCards> selectedTakeCardsProvider;

class IsOpeningCheck final : public state::StateHolder<bool> {
 public:
  explicit IsOpeningCheck(const std::string& /*sceneUid*/) {}
  void set(bool opening) { setState(opening); }

 protected:
  bool build() override { return false; }
};

extern const state::NotifierFamily<IsOpeningCheck, std::string> isOpeningCheckProvider;

}  // namespace vorlane
