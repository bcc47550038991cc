#pragma once

// Holders whose states a test sets by hand: the remote configuration for screens and checks that
// only read it, and the account state for holders that only follow it.

#include <memory>
#include <string>

#include "app/state/auth/auth_state.h"
#include "app/state/me/me_controller.h"
#include "app/state/auth/auth_controller.h"
#include "tests/support/scripted_auth.h"
#include "app/state/remote_config/remote_config_controller.h"

namespace vorlane::fakes {

class ScriptedRemoteConfig final : public RemoteConfigController {
 public:
  void set(RemoteConfigState next) { setState(std::move(next)); }

 protected:
  RemoteConfigState build() override { return RemoteConfigState::uninitialized(); }
};

inline state::Override scriptedRemoteConfig() {
  return state::overrideWith(remoteConfigStateProvider, [] { return std::make_unique<ScriptedRemoteConfig>(); });
}

inline ScriptedRemoteConfig& scriptedRemoteConfigOf(state::Container& c) {
  return static_cast<ScriptedRemoteConfig&>(c.notifier(remoteConfigStateProvider));
}

// A loaded configuration with these text entries and no defaults.
inline RemoteConfigState loadedConfig(const std::map<std::string, std::string>& entries, DataSource source = DataSource::Link,
                                      std::int64_t version = 1) {
  RemoteConfigEntries e;
  for (const auto& [k, v] : entries) e[k] = v;
  return RemoteConfigState::loaded(version, {}, source, std::move(e));
}

class ScriptedMe final : public MeController {
 public:
  void set(MeState next) { setState(std::move(next)); }
};

inline state::Override scriptedMe() {
  return state::overrideWith(meProvider, [] { return std::make_unique<ScriptedMe>(); });
}

inline ScriptedMe& scriptedMeOf(state::Container& c) { return static_cast<ScriptedMe&>(c.notifier(meProvider)); }

// The scripted sign-in holder of the container `cell` was handed to; a state set before the
// holder exists becomes its first.
struct ScriptedAuthCell {
  test::ScriptedAuthController* holder = nullptr;
  AuthState initial = AuthState::uninitialized();
  void set(AuthState next) {
    if (holder) {
      holder->set(std::move(next));
    } else {
      initial = std::move(next);
    }
  }
};

inline state::Override scriptedAuth(const std::shared_ptr<ScriptedAuthCell>& cell) {
  cell->holder = nullptr;
  return state::Override{&authProvider, [cell](const state::ArgBase*) -> std::unique_ptr<state::HolderBase> {
                           auto holder = std::make_unique<test::ScriptedAuthController>(cell->initial);
                           cell->holder = holder.get();
                           return holder;
                         }};
}

}  // namespace vorlane::fakes
