#pragma once

// A long-lived holder that the root flow view starts and keeps, holding no state of its own.

#include "app/state/container.h"

#define VORLANE_PLACEHOLDER_HOLDER(name) \
  inline const state::Provider<bool> name(#name, [](state::Ref&) { return false; })
