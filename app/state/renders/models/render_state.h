#pragma once

// One render as its holder shows it: not synced yet (or after a failed fetch, with the failure),
// or synced with the record, where it came from and when it was set.

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "app/data_models/common/load_source.h"
#include "app/data_models/renders/render.h"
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
struct NotSynced {
  static constexpr const char* kName = "notSynced";
  std::optional<RenderFailure> error;
  auto fields() const { return std::tuple{unionField("error", error)}; }
  bool operator==(const NotSynced&) const = default;
};
struct Synced {
  static constexpr const char* kName = "synced";
  Render data;
  LoadSource loadSource = LoadSource::network();
  Instant loadTime;
  auto fields() const {
    return std::tuple{unionField("data", data), unionField("loadSource", loadSource),
                      unionLocalTime("loadTime", loadTime)};
  }
  bool operator==(const Synced&) const = default;
};
}  // namespace render_state

class RenderState : public FieldUnion<RenderState, render_state::NotSynced, render_state::Synced> {
 public:
  static constexpr const char* kName = "RenderState";
  using FieldUnion::FieldUnion;
  RenderState() : FieldUnion(render_state::NotSynced{}) {}

  static RenderState notSynced(std::optional<RenderFailure> error = std::nullopt) {
    return render_state::NotSynced{std::move(error)};
  }
  static RenderState synced(Render data, LoadSource loadSource, Instant loadTime) {
    return render_state::Synced{std::move(data), std::move(loadSource), loadTime};
  }

  const Render* dataOrNull() const {
    const auto* s = as<render_state::Synced>();
    return s ? &s->data : nullptr;
  }
};

}  // namespace vorlane

template <>
struct std::hash<vorlane::RenderState> {
  std::size_t operator()(const vorlane::RenderState& s) const noexcept { return s.hash(); }
};
