#pragma once

// One render as its holder shows it (SyncState).

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "app/data_models/renders/render.h"
#include "app/state/common/sync_state.h"
#include "app/utils/field_union.h"
#include "app/utils/instant.h"

namespace vorlane {

// A failure's user text and the local time it happened.
struct RenderFailure {
  std::string message;
  Instant time;
  bool operator==(const RenderFailure&) const = default;
  auto fields() const { return std::tuple{unionField("message", message), unionField("time", time)}; }
  std::uint32_t hash() const { return fieldsHash(0, *this); }
  // "(message, local time)"
  std::string toString() const;
};

namespace render_state {
using NotSynced = sync_state::NotSynced<RenderFailure>;
using Synced = sync_state::Synced<Render>;
}  // namespace render_state

class RenderState : public SyncState<RenderState, Render, RenderFailure> {
 public:
  static constexpr const char* kName = "RenderState";
  using SyncState::SyncState;
};

}  // namespace vorlane

template <>
struct std::hash<vorlane::RenderState> {
  std::size_t operator()(const vorlane::RenderState& s) const noexcept { return s.hash(); }
};
