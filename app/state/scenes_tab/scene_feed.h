#pragma once

// The scenes list's feed: one paged feed holder per selected workspace, the flag that makes every
// visibility after the first refresh it, and the removal of a deleted scene from the rows and from
// the cached page that held it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/api/repositories/composable_repository.h"
#include "app/data_models/composables/composable_peek.h"
#include "app/state/common/infinite_scroll_notifier.h"
#include "app/state/composables/composable_state.h"
#include "app/state/container.h"
#include "app/state/me/me_state.h"
#include "app/state/workspace/workspace_state.h"

namespace vorlane {

inline constexpr int kScenesPageSize = 64;

using SceneFeedData = RecordValue<gql::GGetComposableFeedPeekData>;
using SceneFeedVars = RecordValue<gql::GGetComposableFeedPeekVars>;
using SceneFeedNotifier =
    InfiniteScrollNotifier<ComposablePeek, gql::ComposableFeedRequest, SceneFeedData, SceneFeedVars>;
using SceneFeedRow = SceneFeedNotifier::Row;

// The composable repository seen as the feed's repository.
extern const state::Provider<std::shared_ptr<api::ComposableFeedRepository>> sceneFeedRepositoryProvider;

// The owned private scenes of a workspace (none: the default one). The request id names the
// workspace, so a page in flight for one workspace is never taken for another's.
gql::ComposableFeedRequest sceneFeedRequest(std::optional<std::int64_t> workspaceId);

class SceneFeed final : public SceneFeedNotifier {
 public:
  explicit SceneFeed(const std::optional<std::int64_t>& workspaceId);
};

// By workspace id; a new workspace gives a new feed that starts at page 0.
extern const state::NotifierFamily<SceneFeed, std::optional<std::int64_t>> sceneFeedProvider;

// Set once the list has been seen; never cleared, and it outlives the list.
class ScenesTabNeedsRefresh final : public state::StateHolder<bool> {
 public:
  void set() { setState(true); }

 protected:
  bool build() override { return false; }
};

extern const state::NotifierProvider<ScenesTabNeedsRefresh> scenesTabNeedsRefreshStateProvider;

// The grown scene count (old, new) of an account or workspace change; none for anything else.
struct SceneCountGrowth {
  std::int64_t from = 0;
  std::int64_t to = 0;
  bool operator==(const SceneCountGrowth&) const = default;
};
std::optional<SceneCountGrowth> sceneCountGrowth(const MeState& previous, const MeState& next);
std::optional<SceneCountGrowth> sceneCountGrowth(const WorkspaceState& previous, const WorkspaceState& next);

// True when the state is a synced scene that is deleted or about to be.
bool sceneStateIsDeleted(const ComposableState& state);

// Drops every row of the scene `uid` and rewrites the cached page of each without it.
void sceneFeedDelete(state::Container& container, SceneFeedNotifier& feed, const std::string& uid);

}  // namespace vorlane
