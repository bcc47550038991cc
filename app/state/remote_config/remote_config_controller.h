#pragma once

// The remote configuration's holder: the shipped defaults, then the service's configuration,
// fetched once each time the account becomes authenticated (from the GraphQL cache and then the
// network when the cache had it). Getters fall back from the service's entries to the defaults
// to a built-in value and never throw.

#include <cstdint>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "app/api/graphql/graphql_response.h"
#include "app/state/container.h"
#include "app/state/remote_config/remote_config_state.h"

namespace vorlane {

namespace api {
class RemoteConfgRepository;
}

inline constexpr char kRemoteConfigDefaultsAsset[] = "assets/json/remote_config_defaults.json";

class RemoteConfigController : public state::StateHolder<RemoteConfigState> {
 public:
  // Built-in default 0.0.
  double getDouble(const std::string& key) const;
  // Built-in default 0.
  std::int64_t getInt(const std::string& key) const;
  // Built-in default "".
  std::string getString(const std::string& key) const;

  // Follows the account state, its current state first.
  void initializePersistedListener();
  void dispose();

 protected:
  RemoteConfigState build() override;

 private:
  static QCoro::Task<> loadingSequence(RemoteConfigController* self, state::WorkGuard guard,
                                       state::Container* container);
  // The response handled; false when the holder is gone and it was dropped.
  static bool handleResponse(RemoteConfigController* self, const state::WorkGuard& guard,
                             const api::GraphqlResponse& response, const RemoteConfigEntries& defaults);
  void onAccountState(bool authenticated, bool loggedOut);

  std::optional<state::Subscription> accountSubscription_;
  bool loadingStarted_ = false;
};

extern const state::NotifierProvider<RemoteConfigController> remoteConfigStateProvider;

}  // namespace vorlane
