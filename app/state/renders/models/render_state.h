#pragma once

// One render as its holder shows it: not synced yet (or after a failed fetch, with the failure),
// or synced with the record, where it came from and when it was set.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "app/data_models/common/load_source.h"
#include "app/data_models/renders/render.h"
#include "app/utils/instant.h"
#include "app/utils/tagged_union.h"

namespace vorlane {

// A failure's user text and the local time it happened.
struct RenderFailure {
  std::string message;
  Instant time;
  bool operator==(const RenderFailure&) const = default;
  std::string toString() const;
};

namespace render_state {
struct NotSynced {
  std::optional<RenderFailure> error;
  bool operator==(const NotSynced&) const = default;
};
struct Synced {
  Render data;
  LoadSource loadSource = LoadSource::network();
  Instant loadTime;
  bool operator==(const Synced&) const = default;
};
}  // namespace render_state

class RenderState : public TaggedUnion<render_state::NotSynced, render_state::Synced> {
 public:
  using TaggedUnion::TaggedUnion;
  RenderState() : TaggedUnion(render_state::NotSynced{}) {}

  static RenderState notSynced(std::optional<RenderFailure> error = std::nullopt) { return render_state::NotSynced{std::move(error)}; }
  static RenderState synced(Render data, LoadSource loadSource, Instant loadTime) {
    return render_state::Synced{std::move(data), std::move(loadSource), loadTime};
  }

  const Render* dataOrNull() const {
    const auto* s = as<render_state::Synced>();
    return s ? &s->data : nullptr;
  }

  std::size_t hash() const;
  // "RenderState.synced(data: ..., loadSource: ..., loadTime: ...)" or
  // "RenderState.notSynced(error: ...)".
  std::string toString() const;
};

}  // namespace vorlane

template <>
struct std::hash<vorlane::RenderState> {
  std::size_t operator()(const vorlane::RenderState& s) const noexcept { return s.hash(); }
};
