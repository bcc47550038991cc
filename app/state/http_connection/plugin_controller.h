#pragma once

// The local endpoint of the Blender add-ons, as the version holders reach it: they tell it of
// every version change, and it tells the add-ons connected to that version's composable. The
// endpoint itself (its port, its connections and the posts) comes with the bridge; until then
// nothing is connected and a report only checks the composable.

#include <cstdint>

#include <QCoro/QCoroTask>

#include "app/data_models/composables/composable.h"
#include "app/state/composable/composable_version_state.h"
#include "app/state/container.h"

namespace vorlane {

// The state is whether the endpoint runs.
class PluginController : public state::StateHolder<bool> {
 public:
  // Reads the composable from the local cache (failing with "composable not found" when it has
  // none) and starts a notice to each add-on connected to it; does not wait for their answers.
  QCoro::Task<> sendPluginConnectionUpdate(std::int64_t composableId, ComposableVersionState versionState);

 protected:
  bool build() override { return false; }
  // Starts the posts to the connected add-ons of the composable.
  virtual void postComposableVersionUpdated(const Composable& composable, const ComposableVersionState& versionState);
};

inline const state::NotifierProvider<PluginController> pluginControllerProvider("pluginControllerProvider",
                                                                                state::Lifetime::KeepAlive);

}  // namespace vorlane
