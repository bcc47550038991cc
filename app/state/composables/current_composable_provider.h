#pragma once

// The scene of the open scene page, for views outside it (the export dialogs name their files
// after it). None while no scene page shows a synced scene.

#include <optional>

#include "app/data_models/composables/composable.h"
#include "app/state/container.h"

namespace vorlane {

class CurrentComposable final : public state::StateHolder<std::optional<Composable>> {
 public:
  void set(std::optional<Composable> composable) { setState(std::move(composable)); }

 protected:
  std::optional<Composable> build() override { return std::nullopt; }
};

extern const state::NotifierProvider<CurrentComposable> currentComposableProvider;

}  // namespace vorlane
