/*
 * Lets a test drive the remote configuration, account and sign-in holders by hand. An override
 * puts a scripted holder behind the real provider, the matching lookup function fetches it back
 * from the container, and set() publishes a state through it. Sign-in goes another way: a shared
 * cell stands between test and holder, so a state can be set before the container has made one.
 */
#include "tests/support/scripted_account.h"

namespace vorlane::fakes {

void ScriptedRemoteConfig::set(RemoteConfigState next) { setState(std::move(next)); }
RemoteConfigState ScriptedRemoteConfig::build() { return RemoteConfigState::uninitialized(); }

state::Override scriptedRemoteConfig() {
  return state::overrideWith(remoteConfigStateProvider, [] { return std::make_unique<ScriptedRemoteConfig>(); });
}

ScriptedRemoteConfig& scriptedRemoteConfigOf(state::Container& c) {
  // The cast is unchecked, so the container must have been given scriptedRemoteConfig().
  return static_cast<ScriptedRemoteConfig&>(c.notifier(remoteConfigStateProvider));
}

RemoteConfigState loadedConfig(const std::map<std::string, std::string>& entries, DataSource source,
                               std::int64_t version) {
  RemoteConfigEntries e;
  for (const auto& [k, v] : entries) e[k] = v;
  return RemoteConfigState::loaded(version, {}, source, std::move(e));
}

ScriptedMe::~ScriptedMe() = default;
void ScriptedMe::set(MeState next) { setState(std::move(next)); }
MeState ScriptedMe::build() {
  startUpdates();
  return MeState::uninitialized();
}

state::Override scriptedMe() {
  return state::overrideWith(meProvider, [] { return std::make_unique<ScriptedMe>(); });
}

ScriptedMe& scriptedMeOf(state::Container& c) { return static_cast<ScriptedMe&>(c.notifier(meProvider)); }

void ScriptedAuthCell::set(AuthState next) {
  if (holder) {
    holder->set(std::move(next));
  } else {
    initial = std::move(next);
  }
}

state::Override scriptedAuth(const std::shared_ptr<ScriptedAuthCell>& cell) {
  // Until the factory below runs, set() has to fill `initial`.
  cell->holder = nullptr;
  return state::Override{&authProvider, [cell](const state::ArgBase*) -> std::unique_ptr<state::HolderBase> {
                           auto holder = std::make_unique<test::ScriptedAuthController>(cell->initial);
                           // A borrowed pointer: the returned unique_ptr owns the holder. States
                           // set through it leave `initial` as it was.
                           cell->holder = holder.get();
                           return holder;
                         }};
}

}  // namespace vorlane::fakes
