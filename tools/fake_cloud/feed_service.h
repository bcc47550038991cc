#pragma once

// The two feed queries the fake serves, GetComposableFeedPeek and GetTakeFeedPeek, answered from
// per-account seed pages: every account (anonymous ones too) sees its own scenes and takes,
// made from its uid, so that two accounts never see each other's items.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/graphql_document.h"

namespace vorlane::fake_cloud {

// The integer argument `key` of `args`; `fallback` when it is absent, null or not an integer.
int64_t integerArgument(const Json& args, const char* key, int64_t fallback);

// The slice [skip, skip + limit) of a feed's items (limit 20 when not given).
Json feedPage(const Json& items, const Json& args);

class FeedService {
 public:
  static constexpr int kComposablesPerAccount = 45;
  static constexpr int kTakesPerComposable = 30;

  void addSchema(GqlSchema& schema) const;
  // Field lists of the feeds' input types and the values of the enumerations they use.
  static const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& inputTypes();
  static const std::map<std::string, std::set<std::string>>& enumTypes();
  static const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& arguments();

  // `seeded`: items listed before the account's generated ones.
  Json composableFeed(const Json& args, const AuthUser& user, const Json& seeded = Json::array()) const;
  // The page of `takes`, the peeks of the asked scene's takes, that the filter lets through.
  Json takeFeed(const Json& args, const Json& takes) const;

  // Seed items of an account, in feed order.
  // Their takes: generated_scenes.h.
  static Json composablesOf(const std::string& accountUid);
};

}  // namespace vorlane::fake_cloud
