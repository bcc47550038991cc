#pragma once

// One composable as its holder shows it (SyncState).

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "app/data_models/composables/composable.h"
#include "app/data_models/composables/composable_peek.h"
#include "app/state/common/sync_state.h"
#include "app/utils/field_union.h"
#include "app/utils/instant.h"

namespace vorlane {

// A failure's user text and the local time it happened; `notFound` when the service answered that
// it has no such composable (the screens show that apart from a failure).
struct ComposableFailure {
  std::string message;
  Instant time;
  bool notFound = false;
  bool operator==(const ComposableFailure&) const = default;
  auto fields() const {
    return std::tuple{unionField("message", message), unionField("time", time), unionField("notFound", notFound)};
  }
  std::uint32_t hash() const { return fieldsHash(0, *this); }
  // "(message, local time)"
  std::string toString() const;
};

namespace composable_state {
using NotSynced = sync_state::NotSynced<ComposableFailure>;
using Synced = sync_state::Synced<Composable>;
}  // namespace composable_state

class ComposableState : public SyncState<ComposableState, Composable, ComposableFailure> {
 public:
  static constexpr const char* kName = "ComposableState";
  using SyncState::SyncState;

  // One arm per variant: (const Synced&) and (const NotSynced&).
  template <typename OnSynced, typename OnNotSynced>
  decltype(auto) map(OnSynced&& synced, OnNotSynced&& notSynced) const {
    return match([&](const composable_state::Synced& s) { return synced(s); },
                 [&](const composable_state::NotSynced& s) { return notSynced(s); });
  }

  // The list summary with the live values of a synced composable laid over it.
  ComposablePeek livePeek(const ComposablePeek& peek) const;
};

}  // namespace vorlane

template <>
struct std::hash<vorlane::ComposableState> {
  std::size_t operator()(const vorlane::ComposableState& s) const noexcept { return s.hash(); }
};
