#pragma once

// One take as its holder shows it: not synced yet (or after a failed fetch, with the failure), or
// synced with the record, where it came from and when it was set.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "app/data_models/common/load_source.h"
#include "app/data_models/takes/take.h"
#include "app/utils/instant.h"
#include "app/utils/tagged_union.h"

namespace vorlane {

// A failure's user text and the local time it happened.
struct TakeFailure {
  std::string message;
  Instant time;
  bool operator==(const TakeFailure&) const = default;
  std::string toString() const;
};

namespace take_state {
struct NotSynced {
  std::optional<TakeFailure> error;
  bool operator==(const NotSynced&) const = default;
};
struct Synced {
  Take data;
  // Never set by the holder; kept for the views that read it.
  std::optional<TakeFailure> error;
  LoadSource loadSource = LoadSource::network();
  Instant loadTime;
  bool operator==(const Synced&) const = default;
};
}  // namespace take_state

class TakeState : public TaggedUnion<take_state::NotSynced, take_state::Synced> {
 public:
  using TaggedUnion::TaggedUnion;
  TakeState() : TaggedUnion(take_state::NotSynced{}) {}

  static TakeState notSynced(std::optional<TakeFailure> error = std::nullopt) { return take_state::NotSynced{std::move(error)}; }
  static TakeState synced(Take data, LoadSource loadSource, Instant loadTime) {
    return take_state::Synced{std::move(data), std::nullopt, std::move(loadSource), loadTime};
  }

  const Take* dataOrNull() const {
    const auto* s = as<take_state::Synced>();
    return s ? &s->data : nullptr;
  }

  std::size_t hash() const;
  // "TakeState.synced(data: ..., error: null, loadSource: ..., loadTime: ...)" or
  // "TakeState.notSynced(error: ...)".
  std::string toString() const;
};

}  // namespace vorlane

template <>
struct std::hash<vorlane::TakeState> {
  std::size_t operator()(const vorlane::TakeState& s) const noexcept { return s.hash(); }
};
