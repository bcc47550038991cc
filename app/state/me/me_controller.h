#pragma once

// The signed-in account's holder.

#include "app/state/container.h"
#include "app/state/me/me_state.h"

namespace vorlane {

class MeController : public state::StateHolder<MeState> {
 protected:
  MeState build() override { return MeState::uninitialized(); }
};

inline const state::NotifierProvider<MeController> meProvider("meProvider", state::Lifetime::KeepAlive);

}  // namespace vorlane
