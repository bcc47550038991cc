#pragma once

// Holders whose states a test sets by hand: the remote configuration for screens and checks that
// only read it, and the account state for holders that only follow it.

#include <memory>
#include <string>

#include "app/state/auth/auth_controller.h"
#include "app/state/auth/auth_state.h"
#include "app/state/me/me_controller.h"
#include "app/state/remote_config/remote_config_controller.h"
#include "tests/support/scripted_auth.h"

namespace vorlane::fakes {

class ScriptedRemoteConfig final : public RemoteConfigController {
 public:
  void set(RemoteConfigState next);

 protected:
  RemoteConfigState build() override;
};

state::Override scriptedRemoteConfig();
ScriptedRemoteConfig& scriptedRemoteConfigOf(state::Container& c);

// A loaded configuration with these text entries and no defaults.
RemoteConfigState loadedConfig(const std::map<std::string, std::string>& entries, DataSource source = DataSource::Link,
                               std::int64_t version = 1);

// An account that follows no sign-in: tests set its states.
class ScriptedMe final : public MeController {
 public:
  ~ScriptedMe() override;
  void set(MeState next);

 protected:
  MeState build() override;
};

state::Override scriptedMe();
ScriptedMe& scriptedMeOf(state::Container& c);

// The scripted sign-in holder of the container `cell` was handed to; a state set before the
// holder exists becomes its first.
struct ScriptedAuthCell {
  test::ScriptedAuthController* holder = nullptr;
  AuthState initial = AuthState::uninitialized();
  void set(AuthState next);
};

state::Override scriptedAuth(const std::shared_ptr<ScriptedAuthCell>& cell);

}  // namespace vorlane::fakes
