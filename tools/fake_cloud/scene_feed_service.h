#pragma once

// The composable feed as the scene list asks it: every filter of the feed input honoured (scope,
// kinds, statuses, workspace, name), then skip and limit; and, for tests and demos, scenes seeded
// in numbers for an account and a workspace.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/feed_service.h"
#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

// getComposablesPeekFeed for `user`: the seeded account's own items, the scenes seeded for the
// user, then the generated ones (which belong to no workspace). The order of the items that pass
// is kept per account and filter while the feed stays as it was, so that a page costs its own
// items, not the whole feed's.
class SceneFeed {
 public:
  Json answer(const CloudState& state, const Json& args, const AuthUser& user);

 private:
  struct Listing {
    std::string fingerprint;                         // what the order was made from
    Json generated;                                  // the account's generated items
    std::vector<std::pair<int, std::size_t>> order;  // (source, index) of each passing item, in feed order
  };
  std::map<std::string, Listing> listings_;  // by account and filter
};

// POST control calls:
//   scenes/seed {count, workspace_id?, account?, first_id?, name_prefix?, item?}
//     `count` private scenes for the account (its sign-in uid, the seeded one by default) in
//     the workspace (none by default), after any seeded before; `item` is merged into each one as
//     it stands (bad values included, for tests of bad input). Answers {"uids": [...]}.
//   scenes/seed/clear
std::optional<HttpResponse> sceneFeedControl(CloudState& state, const QString& action, const Json& body);

}  // namespace vorlane::fake_cloud
